#pragma once

#include "retail/DataLoadWork.h"
#include "retail/Workbook.h"

#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace retail {

// "数据导入": reads a range of rows of one worksheet and turns each row into titles, partners,
// prepaid money or title deletions, by a column template of the chosen kind.
class TFM_DataLoadIn : public QWidget {
    Q_OBJECT
public:
    explicit TFM_DataLoadIn(QWidget* parent = nullptr);
    ~TFM_DataLoadIn() override;

    // The kind code of the template shown (DATALOADBOOK, ...).
    QString Is_KindCode = QStringLiteral("DATALOADBOOK");
    int Ii_LibNo = 1;
    std::vector<UnmatchedRow> Unmatched; // 未检索到书目列表

    QLineEdit* Et_FileName = nullptr;
    QPushButton* Btn_SelFile = nullptr;
    QLineEdit* Et_BegSeqNo = nullptr;
    QLineEdit* Et_MaxRow = nullptr;
    QLineEdit* Et_TabNo = nullptr;
    QComboBox* cb_OpType = nullptr;
    QComboBox* cbx_ModeSel = nullptr;
    QPushButton* Btn_ModeSave = nullptr;
    QPushButton* Btn_ModeDel = nullptr;
    QComboBox* cb_FileFormat = nullptr;
    QLineEdit* ET_PubNo = nullptr;
    QLabel* ST_Example = nullptr;
    QLineEdit* Et_Isbn = nullptr;
    QPushButton* Btq_LastChar = nullptr;
    QLabel* ST_LastChar = nullptr;
    QCheckBox* cbx_QueryBookLib = nullptr;
    QCheckBox* cbx_IsbnName = nullptr;
    QCheckBox* cbx_BookName = nullptr;
    QCheckBox* cbx_SelfNoName = nullptr;
    QCheckBox* cbx_LoadCheck = nullptr;
    QCheckBox* cbx_QueryClient = nullptr;
    QCheckBox* cbx_NoneLastChar = nullptr;
    QCheckBox* cbx_alllib = nullptr;
    QCheckBox* cbx_addLib = nullptr;
    QCheckBox* cbx_NoIsbn = nullptr;
    QCheckBox* cbx_AutoCreSelfNo = nullptr;
    QCheckBox* cbx_QryInPrice = nullptr;
    QCheckBox* cbx_IsbnQryPublish = nullptr;
    QLineEdit* Et_BookClass = nullptr;
    QComboBox* cb_BusiClass = nullptr;
    QComboBox* SDFind = nullptr;
    QComboBox* PublishFind = nullptr;
    QRadioButton* RG_Supplier = nullptr;
    QRadioButton* RG_Customer = nullptr;
    QRadioButton* RG_Member = nullptr;
    QLabel* Lbl_LibInfo = nullptr;
    QComboBox* cbx_Lib = nullptr;
    QLineEdit* Et_QryText = nullptr;
    // --- the order of 导入单据 ---
    QComboBox* cb_OrderType = nullptr;   // 单据类型
    QLineEdit* CT_Client_ID = nullptr;   // 单位名称: typed id, initials or name part
    QComboBox* CT_Client_Name = nullptr; // the partner list, enabled by ClientNameCheck
    QCheckBox* ClientNameCheck = nullptr;
    QComboBox* CT_Mode = nullptr;        // 支付方式
    QComboBox* cb_SendMode = nullptr;    // 发货方式
    QLineEdit* Et_OrderRemark = nullptr; // 单位备注
    int Ii_OrderType = 0;
    QString Is_OrderKind = QStringLiteral("I");
    QString Is_PartnerType = QStringLiteral("P");
    int Ii_ClientId = 0; // the chosen partner
    QString LastOrderNo; // the number of the order the last run wrote
    QLabel* st_BookRec = nullptr;
    QLabel* ST_UptLibRec = nullptr;
    QTableWidget* DBGrid2 = nullptr; // the template
    QTableWidget* DBGrid1 = nullptr; // 未检索到书目列表
    QPushButton* Btn_Load = nullptr;
    QPushButton* Btn_Quit = nullptr;

    void cb_OpTypeClick();
    void cbx_ModeSelClick();
    void Btn_ModeSaveClick();
    void Btn_ModeDelClick();
    void Btq_LastCharClick();
    void cb_FileFormatClick();
    void cbx_LibClick();
    void Btn_SelFileClick();
    void Btn_LoadClick();
    void cb_OrderTypeClick();
    void ClientNameCheckClick();
    void CT_Client_IDKeyPress();
    // Looks up the partner code as it stands; false when a code typed was refused (no partner).
    bool LookUpClient();
    void CT_Client_NameClick();

    // The template as the grid holds it, unsaved edits included.
    std::vector<TemplateItem> GridTemplate() const;
    LoadOptions Options() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTemplate(const std::vector<TemplateItem>& items);
    void ShowUnmatched();
    QString ClientType() const;

    Workbook book_;
};

} // namespace retail
