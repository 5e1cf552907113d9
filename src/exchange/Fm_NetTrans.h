#pragma once

#include "core/Rights.h"
#include "db/Connection.h"
#include "exchange/BookExchange.h"
#include "exchange/NetTransParams.h"
#include "exchange/OrderExchange.h"
#include "exchange/TransContext.h"

#include <QSet>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace exchange {

// "数据上传": connects the other site's database and runs one exchange between it and this
// store's database. Which steps run is decided by the run mode (settings) and the ticks.
class TFm_NetTrans : public QWidget, public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TFm_NetTrans(QWidget* parent = nullptr);
    ~TFm_NetTrans() override;

    // The run's ticks and their defaults may be changed only by an operator who may choose them.
    void OperatorChanged() override;

    QLabel* Lbl_ServerIP = nullptr;
    QLineEdit* Et_ServerIP = nullptr;
    QPushButton* Btn_Trans = nullptr;
    QPushButton* Btn_NoTrans = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Btn_SetDef = nullptr;
    QPushButton* Btn_GetIP = nullptr;
    QPushButton* Btn_UptIP = nullptr;
    QPushButton* Btn_Quit = nullptr;
    QCheckBox* cbx_BookInfo = nullptr;
    QCheckBox* cbx_Client = nullptr;
    QCheckBox* cbx_sell = nullptr;
    QCheckBox* cbx_load = nullptr;
    QCheckBox* cbx_lib = nullptr;
    QCheckBox* cbx_pay = nullptr;
    QCheckBox* cbx_remark = nullptr;
    QCheckBox* cbx_PreMoney = nullptr;
    QCheckBox* cbx_downdata = nullptr;
    QCheckBox* cbx_DownOrder = nullptr;
    QCheckBox* cbx_CheckTrans = nullptr;
    QCheckBox* cbx_Publish = nullptr;
    QCheckBox* cbx_uptbooklist = nullptr;
    QCheckBox* cbx_Config = nullptr;
    QPlainTextEdit* Report = nullptr;
    QTimer* Timer1 = nullptr;
    QNetworkAccessManager* NetHTTPClient1 = nullptr;

    db::Connection Database_Desc{QStringLiteral("DataTrans_Desc")};

    // Options, read once when the window opens.
    QString Is_UseThirdPlatform, Is_UpOrderOnlyAuthed, Is_UpOrderOnlySts, Is_TransGetLibPosition,
        Is_TransFlagMode_Load, Is_TransFlagMode_Sell, Is_LibModeSel, Is_AddMemberMoneys, Is_UpCovOrderType,
        Is_DownBookInDisc, Is_DownBookInPrice, Is_UpOrderBToC, Is_DownOrderBook, Is_TmpMode, Is_StoreMode,
        Is_TransMode, Is_Db2Trans, Is_UpBookSToC, Is_TransPublish, Is_JxNetUrl, Is_DownDistToIn,
        Is_DownClientType;
    QString Is_TmpModeDesc = QStringLiteral("0");
    QString Is_Db2LibSel = QStringLiteral("1");
    QString Is_DownType = QStringLiteral("0");
    QString Is_CenterNo, Is_DescStoreNO, MyDataBaseType, MyInterbasePath, Is_LastDistMaxTime, Is_InetOpType;
    int Ii_DownClientID = 0;
    int Ii_UpProviderID = 0;

    void Btn_TransClick();
    void Btn_NoTransClick();
    void Button1Click();
    void Btn_SetDefClick();
    void Et_ServerIPKeyPress(); // Enter in the address box
    void Timer1Timer();
    void Btn_GetIPClick();
    void Btn_UptIPClick();
    void PostServerIpRequest(const QString& url, const QString& kind);

    // One run over the connected other site.
    void RunTransfer();

    // The per-table routines.
    virtual void TransBookInfo(const QString& store, const QString& mode, int a, int b);
    virtual void DownloadOrderBooks(const QString& centre);
    virtual void UploadIdCounters();
    // This store's new titles (unless they go up as the head's) and partners, as its own for good
    // where the head store holds no row of their number: before any pass of the click meets them.
    void RecordOwnNumbers(const QStringList& centres, bool titlesGoUp, bool partnersGoUp);
    // The one line naming the titles this click took for the head's copies on weak evidence.
    void NameWeakCopies();
    virtual void TransClient(const QString& store, const QString& mode, int a, int b);
    virtual void TransRemark(const QString& store, const QString& mode);
    virtual void TransPreMoney(const QString& store, const QString& mode);
    virtual void TransOrder(const QString& store, int kind);
    virtual void TransPay(const QString& store);
    virtual void TransStock(const QString& store, const QString& mode);
    virtual void TransBookChangeList();
    virtual void TransSaleTotals(const QString& store, const QString& mode);

    // The copy state for the routines: the sides as assigned now.
    TransContext Context();
    // The options the book routines read, as the window holds them now.
    BookOptions BookSettings() const;
    // The options the order and voucher routines read.
    OrderOptions OrderSettings() const;
    void WriteReport(const QString& line);
    db::Connection& LocalDb() const;

protected:
    // Opens Database_Desc with its parameter lines.
    virtual void ConnectDesc();
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void SwitchToDownload();
    void SwitchToUpload();
    void RunPass(const SiteSettings& site, bool secondSite);
    void RunTwoSites();
    void RunCollecting();
    void RunThirdPlatform();
    void RunStandard();
    // The CENTERNO rows taken by the head-store filter: (untrimmed value), in name order.
    QStringList TakenCentres();
    void OnReplyFinished(QNetworkReply* reply, const QString& kind);

    db::Connection* source_ = nullptr;
    db::Connection* desc_ = nullptr;
    // The orders of this click named as clashes and left where they are (see TransContext).
    QSet<QString> heldOrders_;
    QSet<QString> namedClashes_;
    std::vector<NamedChange> namedChanges_;
    QSet<int> weakTitleCopies_;
};

// The body of an address request: the client name's GBK bytes, form-encoded.
QByteArray ServerIpRequestBody(const QString& clientName);

} // namespace exchange
