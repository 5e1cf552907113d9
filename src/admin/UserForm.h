#pragma once

#include "admin/SettingKeys.h"
#include "db/Dataset.h"

#include <QGroupBox>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>
#include <span>

class QAbstractItemDelegate;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace db {
class DatasetModel;
}

namespace admin {

// A titled group of radio buttons that reports the chosen one by its index.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent);
    int index() const;
    void setIndex(int index);
    QRadioButton* button(int index) const { return buttons_.value(index); }

signals:
    void indexChanged(int index);

private:
    QList<QRadioButton*> buttons_;
};

// The settings window "系统设置": the own company of this store, the shared settings of
// wq_configure and this machine's registry values on nine tabs, the parameter lists of
// wq_busclass and the workstations that may log in. Each tab reloads whenever it is shown and
// writes on its 确定, all of it or nothing; the toolbar's 保存 also stores every tab whose shown
// values were changed and not yet stored.
class TUserForm : public QWidget {
    Q_OBJECT
public:
    explicit TUserForm(QWidget* parent = nullptr);
    ~TUserForm() override;

    // The window's writing actions; the right each needs is in one table beside the guard.
    enum class Action {
        SaveUnit,
        SystemParams,
        OrderNumbers,
        Print,
        Dial,
        TransferSettings,
        Other,
        Other2,
        Discount,
        ItemSave,
        ExecSql,
        SaveAllowList,
        LimitLogin,
        LoginMachineNo
    };

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr; // 单位信息
    QWidget* TS_Dial = nullptr;   // 拔号传送
    QWidget* TabSheet3 = nullptr; // 系统参数
    QWidget* TS_Print = nullptr;  // 打印参数
    QWidget* TS_OrderNum = nullptr;
    QWidget* Ts_Sql = nullptr;
    QWidget* TabSheet4 = nullptr; // 价格折扣
    QWidget* TabSheet2 = nullptr; // 其它参数1
    QWidget* TabSheet5 = nullptr; // 其它参数2

    QPushButton* ModifyBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

    // 单位信息
    db::Dataset TQ_Provider;
    QComboBox* CT_CLASS = nullptr;
    QComboBox* CT_PROVINCE = nullptr;

    // 系统参数: the parts with rules of their own
    RadioGroup* RG_UptOrderSel = nullptr;
    QLineEdit* Et_UptOrderDay = nullptr;
    QDateEdit* DTP_UptOrderDay = nullptr;
    QComboBox* cb_lib = nullptr;
    QComboBox* cb_DefModeIDLoad = nullptr;
    QComboBox* cb_DefModeIDSell = nullptr;
    QComboBox* cb_DefModeIDPay = nullptr;
    QPushButton* Btn_SystemSet = nullptr;

    // 系统维护
    QPlainTextEdit* Memo_Sql = nullptr;
    QPushButton* Btn_ExecSql = nullptr;
    QPushButton* Btn_Clean = nullptr;
    QPushButton* Btn_AllowList = nullptr;
    QPushButton* Btn_SaveList = nullptr;
    QCheckBox* cbx_LimtLogin = nullptr;
    QCheckBox* cbx_UseLoginMachineNo = nullptr;

    // 单号设置, 打印参数, 拔号传送
    QPushButton* Btn_OrderHead = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_Dial = nullptr;
    QPushButton* Btn_NetTransSet = nullptr;
    QComboBox* cb_UpOrderSts = nullptr;
    QLineEdit* Et_UserPass = nullptr;

    // 价格折扣
    db::Dataset TQ_ItemSel;
    db::Dataset TQ_ItemList;
    QTableView* DBGrid1 = nullptr;
    QTableView* DBGD_ItemList = nullptr;
    QPushButton* Btn_Discount = nullptr;
    QPushButton* Btn_ItemSave = nullptr;
    QPushButton* Btn_ItemDelete = nullptr;

    // 其它参数1 / 2
    QComboBox* cb_ImeList = nullptr;
    QComboBox* cb_OrderSts = nullptr;
    QPushButton* Btn_Other = nullptr;
    RadioGroup* RG_LastDiscDaySel = nullptr;
    QLineEdit* Et_LastDiscDay = nullptr;
    QDateEdit* DTP_LastDiscDay = nullptr;
    QPushButton* Btn_Other2 = nullptr;

    // The control of a setting, by its object name.
    template <typename W> W* control(const char* name) const {
        return findChild<W*>(QString::fromLatin1(name));
    }

    void FormCreate();
    void SetUnitFieldsEnabled(bool enabled);
    void ModifyBtnClick();
    bool SaveBtnClick();
    void CancelBtnClick();

    void TabSheet3Show();
    bool Btn_SystemSetClick();
    void Ts_SqlShow();
    void Btn_ExecSqlClick();
    void Btn_AllowListClick();
    void Btn_SaveListClick();
    void cbx_LimtLoginClick();
    void cbx_UseLoginMachineNoClick();

    void TS_OrderNumShow();
    bool Btn_OrderHeadClick();
    void TS_PrintShow();
    bool Btn_PrintClick();
    void TS_DialShow();
    bool Btn_DialClick();
    void Btn_NetTransSetClick();

    void TabSheet4Show();
    bool Btn_DiscountClick();
    void Btn_ItemSaveClick();
    void Btn_ItemDeleteClick();
    void TQ_ItemSelAfterScroll();

    void TabSheet2Show();
    bool Btn_OtherClick();
    void TabSheet5Show();
    bool Btn_Other2Click();

    // Loads every key of a table into its control; writes the missing ones with their defaults.
    void LoadKeys(std::span<const SettingKey> keys);
    // The value a key's control holds, as the save stores it.
    QString ControlValue(const SettingKey& key) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUnitTab();
    void buildSystemTab();
    void buildSqlTab();
    void buildOrderNumTab();
    void buildPrintTab();
    void buildDialTab();
    void buildDiscountTab();
    void buildOther1Tab();
    void buildOther2Tab();
    void showTab(int index);
    // The tabs with a 确定 of their own, with it.
    struct OwnSave {
        QWidget* tab;
        bool (TUserForm::*save)();
    };
    std::array<OwnSave, 7> ownSaves() const;
    // A tab's 确定: on success what the tab shows is what is stored.
    bool saveTab(QWidget* tab);
    // What a tab's controls show, to tell whether they were changed since it was loaded or stored.
    QString shownValues(QWidget* tab) const;
    bool tabChanged(QWidget* tab) const;
    // Stores the changed tabs one by one, each shown while its 确定 runs, so that a refusal names
    // a control the clerk sees; false at the first refusal, which leaves its tab in view.
    bool saveChangedTabs();

    void loadUnit();
    void setControl(const SettingKey& key, const QString& value);
    // Refuses the first text box of the table whose text is no number (naming its caption).
    bool checkNumbers(std::span<const SettingKey> keys);
    // The operator logged in now holds the right the action needs: the window may have been
    // opened by another operator before a new login. Every writing handler asks first.
    bool may(Action action) const;
    bool refuse(const QString& text, QWidget* focus);
    void collect(std::span<const SettingKey> keys, SettingsWrite& write) const;
    void loadDayLimit(RadioGroup* group, QLineEdit* days, QDateEdit* date, const char* selKey,
                      const char* dateKey);
    bool checkDayLimit(RadioGroup* group, QLineEdit* days, const QString& caption);
    void writeDayLimit(RadioGroup* group, QLineEdit* days, QDateEdit* date, const char* selKey,
                       const char* dateKey, SettingsWrite& write) const;
    void fillPayModeCombo(QComboBox* combo, const char* key);
    QString payModeValue(QComboBox* combo) const;
    bool dialUsesScrambledPassword() const;
    void setLoginBoxesQuietly(bool limit, bool useMachineNo);
    void openItemList(int listId);

    QList<QWidget*> unitFields_;
    bool loadingLogin_ = false;
    db::DatasetModel* itemSelModel_ = nullptr;
    db::DatasetModel* itemListModel_ = nullptr;
    int currentList_ = -1;
    QAbstractItemDelegate* nameLocked_ = nullptr;
    QHash<QWidget*, QString> storedShown_; // per loaded tab: shownValues() when last loaded or stored
    bool switchingToSave_ = false;         // 保存 brings a tab to the front: its changes stay
};

} // namespace admin
