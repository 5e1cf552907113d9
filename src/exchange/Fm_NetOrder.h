#pragma once

#include "db/Connection.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace exchange {

class NetShop;

// "网上书店数据传送": keeps the online bookstore's MySQL database in step with this store
// (catalogue, stock, accounts, best sellers, courses, purchase orders) and books its web orders
// here. One run per "传送"; its progress and failures go to the memo.
class TFm_NetOrder : public QWidget {
    Q_OBJECT
public:
    explicit TFm_NetOrder(QWidget* parent = nullptr);
    ~TFm_NetOrder() override;

    QLineEdit *Et_ServerIP = nullptr, *Et_Database = nullptr, *Et_User = nullptr, *Et_Pass = nullptr;
    QLineEdit *Et_ClientID = nullptr, *Et_ClientName = nullptr;
    QCheckBox *cbx_bookinfo = nullptr, *cbx_AllBook = nullptr, *cbx_BookClass = nullptr,
              *cbx_Content = nullptr, *cbx_Libup = nullptr, *cbx_client = nullptr, *cbx_Order = nullptr,
              *cbx_Salabook = nullptr, *cbx_ClassInfo = nullptr, *cbx_UpOrder = nullptr;
    QComboBox *cb_DownOrderType = nullptr, *cb_DownOrderSts = nullptr;
    QPushButton *btn_trans = nullptr, *btn_notrans = nullptr, *Btn_SetDef = nullptr, *btn_quit = nullptr;
    QPlainTextEdit* Report = nullptr;

    // The shop's database, connected from the four edits.
    db::Connection SQLConnDesc{QStringLiteral("NetOrder_Desc")};

    int NET_PID = 0;
    QString Is_UpClassInfo, Is_UpDelBookInfo, Is_NetStoreQrySts;
    QString Is_DownType = QStringLiteral("0");

    void FormCreate();
    void btn_transClick();
    void btn_notransClick();
    void Btn_SetDefClick();
    int ExecRemoteSql(const QString& sql, const QVariantMap& params = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The run's routines over the connected shop (a test steps in here).
    virtual void RunSteps(NetShop& shop);

private:
    void buildControls();
    void connectShop();
    void WriteReport(const QString& line);
};

} // namespace exchange
