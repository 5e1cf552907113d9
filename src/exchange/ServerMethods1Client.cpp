/*
 * Turns each method call into one request on the shared TMembDM connection and unpacks the JSON
 * reply. The path is the same throughout: a method packs its arguments into a positional array,
 * call builds the command text and executes it, and result picks the "result" member out of the
 * reply. GetData and ExecSql check the shape of what came back and raise db::DbError when it is
 * wrong; the other methods that return something fall back to an empty or zero value. Gb_MembError
 * in the shared run state reports a refused request, so it has to be read after the call and
 * before the value is relied on.
 */
#include "exchange/ServerMethods1Client.h"

#include "core/RunState.h"
#include "db/DbError.h"
#include "exchange/MembDM.h"

namespace exchange {

namespace {
// The verb follows the parameters: methods that send dataset or delta lists, or a free JSON value,
// use POST; those with only text, numbers and booleans, or no parameters, use GET. call also
// compares against kPost to choose how the command is spelled, so changing a method's verb changes
// its command text too.
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");

// Lenient reading: null, a missing member or another type becomes an empty array, so the caller
// cannot tell a wrong answer from an empty one. Where that difference matters, datasetList is used
// instead.
QJsonArray asArray(const QJsonValue& v) {
    return v.isArray() ? v.toArray() : QJsonArray();
}
// Text that merely contains a JSON object is still a string here and gives an empty object;
// nothing is parsed a second time.
QJsonObject asObject(const QJsonValue& v) {
    return v.isObject() ? v.toObject() : QJsonObject();
}
// Anything but a JSON number gives 0: the number 12 yields 12, the text "12" yields 0.
// integerResult is the strict counterpart.
int asInt(const QJsonValue& v) {
    return v.toInteger();
}

// Ends the operation with a message for the user that names the server method and the kind of
// result expected. It never returns, so the checks below need no else branch after calling it.
[[noreturn]] void wrongShape(const QString& method, const QString& expected) {
    throw db::DbError(QStringLiteral("会员共享服务器对 %1 的应答格式不对（结果应当是%2），操作没有完成。")
                          .arg(method, expected));
}

// A dataset list as the protocol frames it: null, or datasets of columns and rows. Anything else
// is no answer at all, never an empty one.
QJsonArray datasetList(const QJsonValue& v, const QString& method) {
    // Only an explicit null means "no datasets". A reply without a "result" member gives an
    // undefined value, which is not null, fails the array test below and raises the error.
    if (v.isNull())
        return {};
    if (!v.isArray())
        wrongShape(method, QStringLiteral("数据集"));
    const QJsonArray list = v.toArray();
    // One malformed dataset rejects the whole list, so the caller never works on part of an
    // answer. An empty list passes, and so does a dataset whose rows array is empty.
    for (const QJsonValue& set : list) {
        const QJsonObject o = set.toObject();
        // For an element that is no object, toObject gives an empty one; a missing "columns" or
        // "rows" then reads as undefined and fails the array test just as a wrong type does.
        if (!set.isObject() || !o.value(QStringLiteral("columns")).isArray() ||
            !o.value(QStringLiteral("rows")).isArray())
            wrongShape(method, QStringLiteral("数据集"));
        // A row is an array of cells, not an object keyed by column name: [[1,"a"],[2,"b"]]
        // passes, while [{"id":1}] is refused.
        for (const QJsonValue& row : o.value(QStringLiteral("rows")).toArray())
            if (!row.isArray())
                wrongShape(method, QStringLiteral("数据集"));
    }
    return list;
}

// Unlike asInt, a null, missing or text result raises an error here instead of passing for 0,
// which a caller could take for a genuine count. JSON has a single number type, which Qt reports
// as double, hence the isDouble test for an integer.
int integerResult(const QJsonValue& v, const QString& method) {
    if (!v.isDouble())
        wrongShape(method, QStringLiteral("整数"));
    return v.toInteger();
}
} // namespace

TServerMethods1Client::TServerMethods1Client(TMembDM* ARestConnection)
    : TServerMethods1Client(ARestConnection, false) {}

// The proxy keeps the pointer, not a copy, so the connection object must stay alive for as long as
// methods are called on the proxy.
TServerMethods1Client::TServerMethods1Client(TMembDM* ARestConnection, bool AInstanceOwner)
    : connection_(ARestConnection), instanceOwner_(AInstanceOwner) {}

// For example, GetData sent by GET becomes TServerMethods1.GetData, while PostData sent by POST
// becomes TServerMethods1."PostData". Parameters carry no names, so their order in the array is
// all that ties them to the server's parameters.
QJsonObject TServerMethods1Client::call(const QString& requestType, const QString& method,
                                        const QJsonArray& params) {
    // POST commands carry the method name in double quotes, as the server's dispatcher names them.
    const QString commandText = requestType == kPost ? QStringLiteral("TServerMethods1.\"%1\"").arg(method)
                                                     : QStringLiteral("TServerMethods1.") + method;
    return connection_->Execute(requestType, commandText, params);
}

// For methods that need nothing but the return value. After a refused status the reply is empty,
// so this gives an undefined value, which the lenient readers turn into an empty or zero result.
QJsonValue TServerMethods1Client::result(const QString& requestType, const QString& method,
                                         const QJsonArray& params) {
    return call(requestType, method, params).value(QStringLiteral("result"));
}

QJsonArray TServerMethods1Client::GetData(QString& Ps_sql, const QString&) {
    // The whole reply is kept, not just its result, because Ps_sql goes both ways: the server's
    // version of it comes back in "params".
    const QJsonObject reply = call(kGet, QStringLiteral("GetData"), {Ps_sql});
    const QJsonArray back = asArray(reply.value(QStringLiteral("params")));
    // This test must come before datasetList: a refused request leaves an empty reply, which would
    // otherwise be reported as a wrongly shaped answer. Ps_sql keeps the caller's text in this
    // case.
    if (core::G().Gb_MembError)
        return {}; // the status was refused and said so; the caller stops on the flag
    // With "params" of ["abc"] the caller's Ps_sql becomes "abc"; if the array is absent or empty,
    // or its first element is not text, it stays as sent. This happens before the result is
    // checked, so Ps_sql may already have changed when datasetList throws.
    if (!back.isEmpty() && back.first().isString())
        Ps_sql = back.first().toString();
    return datasetList(reply.value(QStringLiteral("result")), QStringLiteral("GetData"));
}

// A return of 0 has two meanings: the server answered 0, or it refused the request. Only
// Gb_MembError tells them apart.
int TServerMethods1Client::ExecSql(const QString& Ps_Str, const QString&) {
    const QJsonValue v = result(kGet, QStringLiteral("ExecSql"), {Ps_Str});
    // The flag is read after the request has run, and the shape is checked only when the request
    // was accepted, for the same reason as in GetData.
    return core::G().Gb_MembError ? 0 : integerResult(v, QStringLiteral("ExecSql"));
}

// The reply is dropped, so a refusal shows only in Gb_MembError and a strangely shaped answer goes
// unnoticed. The same holds for the other methods here that return nothing.
void TServerMethods1Client::InputBaseInfo(const QString& Ps_ItemType, const QString& Ps_OpType,
                                          const QString& Ps_Str, int Pi_BookId) {
    call(kGet, QStringLiteral("InputBaseInfo"), {Ps_ItemType, Ps_OpType, Ps_Str, Pi_BookId});
}

// Sender is sent as a single element whatever its JSON type; if it holds an array, that array is
// nested and not spread over several parameters.
void TServerMethods1Client::DataModuleCreate(const QJsonValue& Sender) {
    call(kPost, QStringLiteral("DataModuleCreate"), {Sender});
}
void TServerMethods1Client::DataModuleDestroy(const QJsonValue& Sender) {
    call(kPost, QStringLiteral("DataModuleDestroy"), {Sender});
}
// The four switches travel as JSON true or false, not as 1 or 0. They sit side by side with the
// same type, so swapping two of them compiles and silently changes the request.
QJsonObject TServerMethods1Client::AddOrderList_DZ(int Pi_RecNo, const QString& Ps_StoreNo,
                                                   const QString& Ps_QryDate, int Pi_ClientId,
                                                   const QString& Ps_ClientType, bool Pb_PayPre,
                                                   bool Pb_OtherFee, bool Pb_fstOrder, bool Pb_MoneyNo0,
                                                   const QString&) {
    return asObject(result(kGet, QStringLiteral("AddOrderList_DZ"),
                           {Pi_RecNo, Ps_StoreNo, Ps_QryDate, Pi_ClientId, Ps_ClientType, Pb_PayPre,
                            Pb_OtherFee, Pb_fstOrder, Pb_MoneyNo0}));
}
void TServerMethods1Client::AssignRight(const QString& Ps_RightList, const QString& Ps_RCNameList,
                                        const QString& Ps_Id) {
    call(kGet, QStringLiteral("AssignRight"), {Ps_RightList, Ps_RCNameList, Ps_Id});
}
// The delta list is one nested element of the parameter array, in fourth place after the three
// texts.
void TServerMethods1Client::BatchUptData(const QString& Ps_ItemSel, const QString& Ps_FieldName,
                                         const QString& Ps_Value, const QJsonArray& ADeltaList) {
    call(kPost, QStringLiteral("BatchUptData"), {Ps_ItemSel, Ps_FieldName, Ps_Value, ADeltaList});
}
// Read through asInt, so 0 also stands for a refused request or a result that is not a number.
int TServerMethods1Client::DeleteOrder(const QString& Ps_StoreNo, const QString& Ps_OrderNo,
                                       int Pi_SelOrderType, bool Pb_UndoLib, const QString& Ps_OrderType,
                                       const QString& Ps_Operator, const QString&) {
    return asInt(result(kGet, QStringLiteral("DeleteOrder"),
                        {Ps_StoreNo, Ps_OrderNo, Pi_SelOrderType, Pb_UndoLib, Ps_OrderType, Ps_Operator}));
}
// Text results are read with toString, which does not convert: a number or an object in the reply
// gives an empty string, as a refused request does.
QString TServerMethods1Client::DispLibInfo(const QString& Ps_StoreNo, int Pi_BookID, int Pi_LibNo,
                                           const QString& Ps_SubStoreNo, const QString& Ps_OpType,
                                           const QString&) {
    return result(kGet, QStringLiteral("DispLibInfo"),
                  {Ps_StoreNo, Pi_BookID, Pi_LibNo, Ps_SubStoreNo, Ps_OpType})
        .toString();
}
QString TServerMethods1Client::DispLibPosi(const QString& Ps_StoreNo, int Pi_BookID, int Pi_LibNo,
                                           const QString&) {
    return result(kGet, QStringLiteral("DispLibPosi"), {Ps_StoreNo, Pi_BookID, Pi_LibNo}).toString();
}
void TServerMethods1Client::DistData(const QString& Ps_Ctype, const QJsonArray& ADeltaList, int Pi_PayId,
                                     const QString& Ps_Operator) {
    call(kPost, QStringLiteral("DistData"), {Ps_Ctype, ADeltaList, Pi_PayId, Ps_Operator});
}
QString TServerMethods1Client::GetMoneyNo(const QString& Ps_Ctype, int Pi_ClientID,
                                          const QString& Ps_ExlOrderNo, const QString&) {
    return result(kGet, QStringLiteral("GetMoneyNo"), {Ps_Ctype, Pi_ClientID, Ps_ExlOrderNo}).toString();
}
// Unlike GetData, the elements are handed on without a look at their "columns" and "rows", so a
// caller that walks them as datasets has to check those itself.
QJsonArray TServerMethods1Client::GetBookDict(const QString&) {
    return asArray(result(kGet, QStringLiteral("GetBookDict"), {}));
}
QJsonArray TServerMethods1Client::GetDict(const QString&) {
    return asArray(result(kGet, QStringLiteral("GetDict"), {}));
}
int TServerMethods1Client::GetLoginSign(const QString& Ps_LocalIP, const QString& Ps_LogType,
                                        const QString&) {
    return asInt(result(kGet, QStringLiteral("GetLoginSign"), {Ps_LocalIP, Ps_LogType}));
}
int TServerMethods1Client::GetMaxID(const QString& Ps_Type, const QString&) {
    return asInt(result(kGet, QStringLiteral("GetMaxID"), {Ps_Type}));
}
QJsonArray TServerMethods1Client::GetMonthCheck(const QString& Ps_CalType, const QString& Ps_QryDate,
                                                const QString& Ps_StoreNo, const QString& Ps_Operator,
                                                const QString&) {
    return asArray(
        result(kGet, QStringLiteral("GetMonthCheck"), {Ps_CalType, Ps_QryDate, Ps_StoreNo, Ps_Operator}));
}
int TServerMethods1Client::GetOrderMaxID(const QString& Ps_OrderType, const QString& Ps_Date,
                                         const QString&) {
    return asInt(result(kGet, QStringLiteral("GetOrderMaxID"), {Ps_OrderType, Ps_Date}));
}
// If the server answered with the number 12 instead of the text "12", the caller would get an
// empty string, not "12".
QString TServerMethods1Client::GetOrderNo(const QString& Ps_Ctype, const QString& Ps_OrderDate,
                                          const QString&) {
    return result(kGet, QStringLiteral("GetOrderNo"), {Ps_Ctype, Ps_OrderDate}).toString();
}
// Pi_PayId comes before Pi_PayId_Old here and in the array sent; both are plain integers, so the
// compiler will not catch a swap.
QString TServerMethods1Client::PostData(const QString& Ps_Ctype, const QString& Ps_OpType,
                                        const QJsonArray& ADeltaList, int Pi_PayId, int Pi_PayId_Old,
                                        const QString&) {
    return result(kPost, QStringLiteral("PostData"),
                  {Ps_Ctype, Ps_OpType, ADeltaList, Pi_PayId, Pi_PayId_Old})
        .toString();
}
QString TServerMethods1Client::PostPay(const QString& Ps_Ctype, const QJsonArray& ADeltaList,
                                       const QString&) {
    return result(kPost, QStringLiteral("PostPay"), {Ps_Ctype, ADeltaList}).toString();
}
QString TServerMethods1Client::OpTypeView(const QString& Ps_ViewName, const QString& Ps_SQL,
                                          const QString& OpType, const QString&) {
    return result(kGet, QStringLiteral("OpTypeView"), {Ps_ViewName, Ps_SQL, OpType}).toString();
}
int TServerMethods1Client::RecoverOrder(const QString& Ps_StoreNo, const QString& Ps_OrderNo,
                                        const QString& Ps_OrderTypeName, const QString& Ps_Operator,
                                        const QString&) {
    return asInt(result(kGet, QStringLiteral("RecoverOrder"),
                        {Ps_StoreNo, Ps_OrderNo, Ps_OrderTypeName, Ps_Operator}));
}
void TServerMethods1Client::SaveCheckData(const QString& Ps_OpType, const QJsonArray& ADeltaList,
                                          const QString& Ps_Operator) {
    call(kPost, QStringLiteral("SaveCheckData"), {Ps_OpType, ADeltaList, Ps_Operator});
}
void TServerMethods1Client::SaveQuery(const QString& Ps_Ctype, const QJsonArray& ADeltaList) {
    call(kPost, QStringLiteral("SaveQuery"), {Ps_Ctype, ADeltaList});
}
// An empty object is returned both for a refused request and for a result that is not an object.
QJsonObject TServerMethods1Client::SetOperator(const QString& Ps_Operator, const QString& Ps_OperatorId,
                                               const QString& Ps_Optype, const QString&) {
    return asObject(result(kGet, QStringLiteral("SetOperator"), {Ps_Operator, Ps_OperatorId, Ps_Optype}));
}
int TServerMethods1Client::Trans_UpBookinfo(const QJsonArray& ADataSetList, const QString& Ps_UpBookSToC,
                                            const QString&) {
    return asInt(result(kPost, QStringLiteral("Trans_UpBookinfo"), {ADataSetList, Ps_UpBookSToC}));
}
int TServerMethods1Client::Trans_UpClient(const QJsonArray& ADataSetList, const QString&) {
    return asInt(result(kPost, QStringLiteral("Trans_UpClient"), {ADataSetList}));
}
int TServerMethods1Client::Trans_UpLib(const QJsonArray& ADataSetList, const QString&) {
    return asInt(result(kPost, QStringLiteral("Trans_UpLib"), {ADataSetList}));
}
QString TServerMethods1Client::Trans_UpPay(const QJsonArray& ADataSetList, const QString& Ps_OrderNo,
                                           const QString& Ps_Query, const QString&) {
    return result(kPost, QStringLiteral("Trans_UpPay"), {ADataSetList, Ps_OrderNo, Ps_Query}).toString();
}
int TServerMethods1Client::Trans_UpPreMoney(const QJsonArray& ADataSetList, const QString&) {
    return asInt(result(kPost, QStringLiteral("Trans_UpPreMoney"), {ADataSetList}));
}
// The nine parameters mix text and numbers: UpType, Pi_UpDescLibNO and Pi_ClientId go as JSON
// numbers, while Ps_Moneys goes as text exactly as the caller formatted it. A new parameter must
// take the same position here as on the server.
QString TServerMethods1Client::Trans_UpLoadandSell(const QJsonArray& ADataSetList, const QString& Ps_OrderNo,
                                                   const QString& Ps_OrderInsert, int UpType,
                                                   int Pi_UpDescLibNO, const QString& Ps_MemberNo,
                                                   const QString& Ps_Moneys, int Pi_ClientId,
                                                   const QString& Ps_Ctype, const QString&) {
    return result(kPost, QStringLiteral("Trans_UpLoadandSell"),
                  {ADataSetList, Ps_OrderNo, Ps_OrderInsert, UpType, Pi_UpDescLibNO, Ps_MemberNo, Ps_Moneys,
                   Pi_ClientId, Ps_Ctype})
        .toString();
}
QString TServerMethods1Client::EchoStr(const QString& Ps_sql, const QString&) {
    return result(kGet, QStringLiteral("EchoStr"), {Ps_sql}).toString();
}
// An empty parameter array is still passed on, so methods without parameters follow the same path
// as the rest.
QJsonObject TServerMethods1Client::GetJson(const QString&) {
    return asObject(result(kGet, QStringLiteral("GetJson"), {}));
}
QString TServerMethods1Client::updateGetJsonA(const QString& value, const QString&) {
    return result(kGet, QStringLiteral("updateGetJsonA"), {value}).toString();
}
QJsonObject TServerMethods1Client::GetJsonList(const QString&) {
    return asObject(result(kGet, QStringLiteral("GetJsonList"), {}));
}
// Here the result must be a JSON string; a dataset delivered as a real object or array would come
// out as empty text.
QString TServerMethods1Client::DataSetToJson(const QString&) {
    return result(kGet, QStringLiteral("DataSetToJson"), {}).toString();
}
// The points go as a number but the money as text, so its digits reach the request without passing
// through a floating-point value.
QString TServerMethods1Client::UpInfoWeimob(const QString& Ps_Optype, const QString& Ps_MemberNo,
                                            int Pi_PointAmout, const QString& Ps_Money,
                                            const QString& Ps_OrderNo, const QString& Ps_Sql,
                                            const QString&) {
    return result(kGet, QStringLiteral("UpInfoWeimob"),
                  {Ps_Optype, Ps_MemberNo, Pi_PointAmout, Ps_Money, Ps_OrderNo, Ps_Sql})
        .toString();
}
// An empty return means no usable text came back, so the caller should test for it before using
// the value.
QString TServerMethods1Client::WeimobGetAuthUrl(const QString&) {
    return result(kGet, QStringLiteral("WeimobGetAuthUrl"), {}).toString();
}

} // namespace exchange
