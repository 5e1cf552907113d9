#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace exchange {

class TMembDM;

// The client proxy of the member-sharing server's methods: each method sends one request with
// the command text "TServerMethods1.<name>" and the server method's parameters in the server's
// order, and returns its result. Dataset lists and delta lists travel as JSON arrays of
// datasets ({"columns", "rows"}), JSON objects as they are; 8-bit text parameters travel as
// the same JSON text as the others. A method with a result takes the request filter after its
// parameters (always left empty by the program).
//
// On an error status the proxy returns an empty or zero result; the caller looks at
// G().Gb_MembError. Unreachable, slow or garbled servers raise db::DbError (see TMembDM).
class TServerMethods1Client {
public:
    explicit TServerMethods1Client(TMembDM* ARestConnection);
    TServerMethods1Client(TMembDM* ARestConnection, bool AInstanceOwner);

    // The three methods the program calls.
    QJsonArray GetData(QString& Ps_sql, const QString& ARequestFilter = {});
    int ExecSql(const QString& Ps_Str, const QString& ARequestFilter = {});
    void InputBaseInfo(const QString& Ps_ItemType, const QString& Ps_OpType, const QString& Ps_Str,
                       int Pi_BookId);

    // The server's further methods, which no routine of the program calls.
    void DataModuleCreate(const QJsonValue& Sender);
    void DataModuleDestroy(const QJsonValue& Sender);
    QJsonObject AddOrderList_DZ(int Pi_RecNo, const QString& Ps_StoreNo, const QString& Ps_QryDate,
                                int Pi_ClientId, const QString& Ps_ClientType, bool Pb_PayPre,
                                bool Pb_OtherFee, bool Pb_fstOrder, bool Pb_MoneyNo0,
                                const QString& ARequestFilter = {});
    void AssignRight(const QString& Ps_RightList, const QString& Ps_RCNameList, const QString& Ps_Id);
    void BatchUptData(const QString& Ps_ItemSel, const QString& Ps_FieldName, const QString& Ps_Value,
                      const QJsonArray& ADeltaList);
    int DeleteOrder(const QString& Ps_StoreNo, const QString& Ps_OrderNo, int Pi_SelOrderType,
                    bool Pb_UndoLib, const QString& Ps_OrderType, const QString& Ps_Operator,
                    const QString& ARequestFilter = {});
    QString DispLibInfo(const QString& Ps_StoreNo, int Pi_BookID, int Pi_LibNo, const QString& Ps_SubStoreNo,
                        const QString& Ps_OpType, const QString& ARequestFilter = {});
    QString DispLibPosi(const QString& Ps_StoreNo, int Pi_BookID, int Pi_LibNo,
                        const QString& ARequestFilter = {});
    void DistData(const QString& Ps_Ctype, const QJsonArray& ADeltaList, int Pi_PayId,
                  const QString& Ps_Operator);
    QString GetMoneyNo(const QString& Ps_Ctype, int Pi_ClientID, const QString& Ps_ExlOrderNo,
                       const QString& ARequestFilter = {});
    QJsonArray GetBookDict(const QString& ARequestFilter = {});
    QJsonArray GetDict(const QString& ARequestFilter = {});
    int GetLoginSign(const QString& Ps_LocalIP, const QString& Ps_LogType,
                     const QString& ARequestFilter = {});
    int GetMaxID(const QString& Ps_Type, const QString& ARequestFilter = {});
    QJsonArray GetMonthCheck(const QString& Ps_CalType, const QString& Ps_QryDate, const QString& Ps_StoreNo,
                             const QString& Ps_Operator, const QString& ARequestFilter = {});
    int GetOrderMaxID(const QString& Ps_OrderType, const QString& Ps_Date,
                      const QString& ARequestFilter = {});
    QString GetOrderNo(const QString& Ps_Ctype, const QString& Ps_OrderDate,
                       const QString& ARequestFilter = {});
    QString PostData(const QString& Ps_Ctype, const QString& Ps_OpType, const QJsonArray& ADeltaList,
                     int Pi_PayId, int Pi_PayId_Old, const QString& ARequestFilter = {});
    QString PostPay(const QString& Ps_Ctype, const QJsonArray& ADeltaList,
                    const QString& ARequestFilter = {});
    QString OpTypeView(const QString& Ps_ViewName, const QString& Ps_SQL, const QString& OpType,
                       const QString& ARequestFilter = {});
    int RecoverOrder(const QString& Ps_StoreNo, const QString& Ps_OrderNo, const QString& Ps_OrderTypeName,
                     const QString& Ps_Operator, const QString& ARequestFilter = {});
    void SaveCheckData(const QString& Ps_OpType, const QJsonArray& ADeltaList, const QString& Ps_Operator);
    void SaveQuery(const QString& Ps_Ctype, const QJsonArray& ADeltaList);
    QJsonObject SetOperator(const QString& Ps_Operator, const QString& Ps_OperatorId,
                            const QString& Ps_Optype, const QString& ARequestFilter = {});
    int Trans_UpBookinfo(const QJsonArray& ADataSetList, const QString& Ps_UpBookSToC,
                         const QString& ARequestFilter = {});
    int Trans_UpClient(const QJsonArray& ADataSetList, const QString& ARequestFilter = {});
    int Trans_UpLib(const QJsonArray& ADataSetList, const QString& ARequestFilter = {});
    QString Trans_UpPay(const QJsonArray& ADataSetList, const QString& Ps_OrderNo, const QString& Ps_Query,
                        const QString& ARequestFilter = {});
    int Trans_UpPreMoney(const QJsonArray& ADataSetList, const QString& ARequestFilter = {});
    QString Trans_UpLoadandSell(const QJsonArray& ADataSetList, const QString& Ps_OrderNo,
                                const QString& Ps_OrderInsert, int UpType, int Pi_UpDescLibNO,
                                const QString& Ps_MemberNo, const QString& Ps_Moneys, int Pi_ClientId,
                                const QString& Ps_Ctype, const QString& ARequestFilter = {});
    QString EchoStr(const QString& Ps_sql, const QString& ARequestFilter = {});
    QJsonObject GetJson(const QString& ARequestFilter = {});
    QString updateGetJsonA(const QString& value, const QString& ARequestFilter = {});
    QJsonObject GetJsonList(const QString& ARequestFilter = {});
    QString DataSetToJson(const QString& ARequestFilter = {});
    QString UpInfoWeimob(const QString& Ps_Optype, const QString& Ps_MemberNo, int Pi_PointAmout,
                         const QString& Ps_Money, const QString& Ps_OrderNo, const QString& Ps_Sql,
                         const QString& ARequestFilter = {});
    QString WeimobGetAuthUrl(const QString& ARequestFilter = {});

private:
    // Sends one command and returns the reply object (empty after an error status).
    QJsonObject call(const QString& requestType, const QString& method, const QJsonArray& params);
    QJsonValue result(const QString& requestType, const QString& method, const QJsonArray& params);

    TMembDM* connection_;
    bool instanceOwner_;
};

} // namespace exchange
