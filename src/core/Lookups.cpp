#include "core/Lookups.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace core {

namespace {

// The column of a result, named without regard to case; a missing one is the caller's mistake
// in its select text and fails as the database layer would.
int requireColumn(const db::Query& q, const QString& field, const QString& sql) {
    const int column = q.record().indexOf(field);
    if (column < 0)
        throw db::DbError(QStringLiteral("字段 %1 不存在").arg(field), sql);
    return column;
}

// CHAR columns come back blank-padded.
QString text(const db::Query& q, int column) {
    return q.value(column).toString().trimmed();
}

// Shows nothing chosen, also in the edit line of an editable combo.
void chooseNothing(QComboBox* combo) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(QString());
}

void chooseItem(QComboBox* combo, int index) {
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
    else
        chooseNothing(combo);
}

bool partnerIdsPerStore() {
    return G().MTICLIENTIDTYPE == u"0";
}

bool onlyOwnPartners() {
    return G().ONLYSELFMANORDER == u"1";
}

QVariant likeContaining(const QString& value) {
    return QString(u'%' + value + u'%');
}

// "where" conditions of a partner lookup: store (when ids are per store) and kind.
QString partnerScope(const QString& StoreNo, QVariantMap& params) {
    QString where;
    if (!StoreNo.isEmpty() && partnerIdsPerStore()) {
        where += QStringLiteral(" store_no=:store_no and ");
        params.insert(QStringLiteral("store_no"), StoreNo);
    }
    return where;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// "A" to "z" in code order, the six signs between "Z" and "a" included, as the partner codes
// have always been told apart.
bool isLetter(QChar c) {
    return c >= u'A' && c <= u'z';
}

// What the operator typed is told apart by its first and last characters.
enum class TypedInput { Id, Initials, MemberNo, Name };
constexpr int kTypedInputKinds = 4;

TypedInput typedInputKind(const QString& input) {
    const QChar first = input.front();
    const QChar last = input.back();
    if (isDigit(first))
        return TypedInput::Id;
    if (isLetter(first) && isLetter(last))
        return TypedInput::Initials;
    if (isLetter(first) && isDigit(last))
        return TypedInput::MemberNo;
    return TypedInput::Name;
}

// The condition on what the operator typed; its value goes into params.
QString typedInputCondition(TypedInput kind) {
    switch (kind) {
    case TypedInput::Id:
        return QStringLiteral(" id=:id");
    case TypedInput::Initials:
        return QStringLiteral(" name_jp like :name_jp");
    case TypedInput::MemberNo:
        return QStringLiteral(" member_no = :member_no");
    case TypedInput::Name:
        break;
    }
    return QStringLiteral(" name like :name");
}

void bindTypedInput(TypedInput kind, const QString& input, QVariantMap& params) {
    switch (kind) {
    case TypedInput::Id: {
        // Text that only starts like an id matches no partner (a null id never equals one).
        bool ok = false;
        const int id = input.toInt(&ok);
        params.insert(QStringLiteral("id"), ok ? QVariant(id) : QVariant(QMetaType::fromType<int>()));
        return;
    }
    case TypedInput::Initials:
        params.insert(QStringLiteral("name_jp"), likeContaining(input.toUpper()));
        return;
    case TypedInput::MemberNo:
        params.insert(QStringLiteral("member_no"), input);
        return;
    case TypedInput::Name:
        params.insert(QStringLiteral("name"), likeContaining(input));
        return;
    }
}

const QString& ownPartnersCondition() {
    static const QString condition = QStringLiteral(" and salesman like :salesman");
    return condition;
}

QString ownPartnersCondition(QVariantMap& params) {
    params.insert(QStringLiteral("salesman"), likeContaining(G().Gs_Operator));
    return ownPartnersCondition();
}

// The texts of a partner lookup: the matches (what the combo lists) and the first match in key
// order. They depend only on which conditions apply, so each form is built once; a partner is
// looked up at every keystroke that ends a code.
struct PartnerLookupTexts {
    QString matches;
    QString firstMatch;
};

const PartnerLookupTexts& partnerLookupTexts(bool scoped, TypedInput kind, bool own) {
    static PartnerLookupTexts texts[2][kTypedInputKinds][2];
    PartnerLookupTexts& t = texts[scoped][int(kind)][own];
    if (t.matches.isEmpty()) {
        QString sql = QStringLiteral("select id,name,ibdiscount from  wq_client where ");
        if (scoped)
            sql += QStringLiteral(" store_no=:store_no and ");
        sql += QStringLiteral(" ctype =:ctype and") + typedInputCondition(kind);
        if (own)
            sql += ownPartnersCondition();
        // Of several matches the first in key order wins, so the same typing always gives the
        // same partner. Walking the key index stops at that match; sorting by id alone would read
        // and sort every match of a common code first.
        t.firstMatch = QStringLiteral("select first 1 ") + sql.mid(int(qstrlen("select "))) +
                       QStringLiteral(" order by store_no, id");
        t.matches = std::move(sql);
    }
    return t;
}

QVariant firstValue(const QString& sql, const QVariantMap& params) {
    return MainDb().scalar(sql, params);
}

const QString kDictWords = QStringLiteral("select key_word from wq_dict where name=:name order by key_id");

QStringList dictWords(const QString& DictName) {
    db::Query q = MainDb().exec(kDictWords, {{QStringLiteral("name"), DictName}});
    QStringList words;
    while (q.next())
        words << text(q, 0);
    return words;
}

QStringList columnTexts(const QString& sql, const QString& field, const QVariantMap& params) {
    db::Query q = MainDb().exec(sql, params);
    const int column = requireColumn(q, field, sql);
    QStringList texts;
    while (q.next())
        texts << text(q, column);
    return texts;
}

// Shows the partner's "id-name" item as the one chosen.
void showPartnerItem(QComboBox* combo, const QString& item) {
    const int index = combo->findText(item, Qt::MatchExactly);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else if (!combo->isEditable()) {
        // A list not filled yet (or filled with other partners) still shows the partner found.
        combo->addItem(item);
        combo->setCurrentIndex(combo->count() - 1);
    } else {
        // Setting a text lays it out again even when it stays the same, which costs more than
        // the lookup itself; the partner found again keeps the text it already shows.
        if (combo->currentIndex() != -1)
            combo->setCurrentIndex(-1);
        if (combo->currentText() != item)
            combo->setEditText(item);
    }
}

} // namespace

int FindClient(const QString& Input, QComboBox* Combo, const QString& CType, const QString& StoreNo,
               QLineEdit* DiscountEdit) {
    if (Input.isEmpty()) {
        FillClientCombo(Combo, CType, StoreNo);
        return 0;
    }
    QVariantMap params;
    partnerScope(StoreNo, params);
    params.insert(QStringLiteral("ctype"), CType);
    const TypedInput kind = typedInputKind(Input);
    bindTypedInput(kind, Input, params);
    const bool own = onlyOwnPartners() && CType == u"C";
    if (own)
        ownPartnersCondition(params);
    const PartnerLookupTexts& texts =
        partnerLookupTexts(params.contains(QStringLiteral("store_no")), kind, own);

    if (G().ORDERALLCLIENT == u"0")
        FillClientCombo(Combo, CType, StoreNo, texts.matches, params);

    db::Query q = MainDb().lookup(texts.firstMatch, params);
    if (!q.next()) {
        ui::ShowMessage(CType == u"P" ? QStringLiteral("不存在此供应商") : QStringLiteral("不存在此客户"));
        chooseNothing(Combo);
        return 0;
    }
    const int id = q.value(0).toInt();
    const QString item = QString::number(id) + u'-' + text(q, 1);
    if (DiscountEdit && DiscountEdit->objectName().toUpper() == u"CT_DISCOUNT")
        DiscountEdit->setText(q.value(2).isNull() ? QString()
                                                  : QString::number(q.value(2).toDouble(), 'g', 15));
    showPartnerItem(Combo, item);
    return id;
}

void ShowClient(QComboBox* Combo, QLineEdit* Edit, int Id, const QString& StoreNo) {
    // By the store as well as the number: another store's partner may carry the same one.
    const QString name =
        MainDb()
            .scalar(QStringLiteral("select name from wq_client where store_no=:store_no and id=:id"),
                    {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("id"), Id}})
            .toString()
            .trimmed();
    showPartnerItem(Combo, QString::number(Id) + u'-' + name);
    Edit->setText(QString::number(Id));
}

void FillClientCombo(QComboBox* Combo, const QString& CType, const QString& StoreNo, const QString& Sql,
                     const QVariantMap& params) {
    Combo->clear();
    QVariantMap bound = params;
    QString sql = Sql;
    if (sql.isEmpty()) {
        sql = QStringLiteral("select id,name from wq_client where ") + partnerScope(StoreNo, bound) +
              QStringLiteral(" ctype=:ctype");
        bound.insert(QStringLiteral("ctype"), CType);
    }
    if (onlyOwnPartners())
        sql += ownPartnersCondition(bound);
    sql += QStringLiteral(" order by name");

    db::Query q = MainDb().lookup(sql, bound);
    if (!q.isActive()) { // typed input longer than its column: no partner matches
        chooseNothing(Combo);
        return;
    }
    const int idColumn = requireColumn(q, QStringLiteral("id"), sql);
    const int nameColumn = requireColumn(q, QStringLiteral("name"), sql);
    QStringList items;
    while (q.next())
        items << text(q, idColumn) + u'-' + text(q, nameColumn);
    Combo->addItems(items);
    chooseNothing(Combo);
}

int GetDictKeyId(const QString& DictName, const QString& Word) {
    // A typed word longer than the column is no word of the dictionary, not a failure.
    db::Query q = MainDb().lookup(
        QStringLiteral("select key_id from wq_dict where name=:name and key_word=:pr_key_word"),
        {{QStringLiteral("name"), DictName}, {QStringLiteral("pr_key_word"), Word.trimmed()}});
    const QVariant id = q.next() ? q.value(0) : QVariant();
    return id.isNull() ? -1 : id.toInt();
}

QString GetDictKeyWord(const QString& DictName, int KeyId) {
    return firstValue(QStringLiteral("select key_word from wq_dict where name=:name and key_id=:pr_key_id"),
                      {{QStringLiteral("name"), DictName}, {QStringLiteral("pr_key_id"), KeyId}})
        .toString()
        .trimmed();
}

int GetComboDictKeyId(QComboBox* Combo, const QString& DictName) {
    return GetDictKeyId(DictName, Combo->currentText());
}

void LoadDictToStrings(QStringList& Strings, const QString& DictName) {
    Strings << dictWords(DictName);
}

void LoadDictToCombo(QComboBox* Combo, const QString& DictName, int Index) {
    Combo->addItems(dictWords(DictName));
    chooseItem(Combo, Index < Combo->count() ? Index : 0);
}

void LoadDictToDBCombo(QComboBox* Combo, const QString& DictName, int Index) {
    Combo->addItems(dictWords(DictName));
    chooseItem(Combo, Index);
}

void FillComboFromSql(QComboBox* Combo, const QString& Sql, const QString& FieldName, int Index,
                      const QVariantMap& params) {
    Combo->clear();
    FillDBComboFromSql(Combo, Sql, FieldName, Index, params);
}

void FillDBComboFromSql(QComboBox* Combo, const QString& Sql, const QString& FieldName, int Index,
                        const QVariantMap& params) {
    Combo->addItems(columnTexts(Sql, FieldName, params));
    chooseItem(Combo, Index);
}

void FillStoreCombo(QComboBox* Combo, const QString& StoreNo) {
    const QString wanted = StoreNo.isEmpty() ? G().Gs_StoreNo : StoreNo;
    db::Query q = MainDb().exec(QStringLiteral("select id,store_no,store_name from wq_store order by id"));
    int chosen = -1;
    while (q.next()) {
        const QString storeNo = text(q, 1);
        if (chosen < 0 && storeNo == wanted.trimmed())
            chosen = Combo->count();
        Combo->addItem(storeNo + u'-' + text(q, 2));
    }
    chooseItem(Combo, chosen);
}

void FillStoreComboFromSql(QComboBox* Combo, const QString& Sql, const QString& StoreNo,
                           const QVariantMap& params) {
    db::Query q = MainDb().exec(Sql, params);
    const int noColumn = requireColumn(q, QStringLiteral("store_no"), Sql);
    const int nameColumn = requireColumn(q, QStringLiteral("store_name"), Sql);
    int chosen = 0;
    while (q.next()) {
        const QString storeNo = text(q, noColumn);
        if (storeNo == StoreNo.trimmed())
            chosen = Combo->count();
        Combo->addItem(storeNo + u'-' + text(q, nameColumn));
    }
    chooseItem(Combo, chosen);
}

void FillLibComboFromSql(QComboBox* Combo, const QString& Sql, int LibId, const QVariantMap& params) {
    db::Query q = MainDb().exec(Sql, params);
    const int idColumn = requireColumn(q, QStringLiteral("id"), Sql);
    const int nameColumn = requireColumn(q, QStringLiteral("lib_name"), Sql);
    int chosen = 0;
    while (q.next()) {
        if (q.value(idColumn).toInt() == LibId)
            chosen = Combo->count();
        Combo->addItem(text(q, nameColumn));
    }
    chooseItem(Combo, chosen);
}

int GetComboItemId(QComboBox* Combo, QLineEdit* Edit) {
    const QString itemText = Combo->currentText().trimmed();
    if (itemText.isEmpty()) {
        if (Edit)
            Edit->clear();
        return 0;
    }
    const qsizetype dash = itemText.indexOf(u'-');
    const QString idText = dash < 0 ? QString() : itemText.left(dash);
    if (Edit)
        Edit->setText(idText);
    bool ok = false;
    const int id = idText.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' 不是有效的整数").arg(idText).toStdString());
    return id;
}

int GetComboLibId(QComboBox* Combo, const QString& StoreNo) {
    const QVariant id = firstValue(
        QStringLiteral("select id from wq_lib_info where store_no=:store_no and lib_name=:lib_name"),
        {{QStringLiteral("store_no"), StoreNo.isEmpty() ? G().Gs_StoreNo : StoreNo},
         {QStringLiteral("lib_name"), Combo->currentText()}});
    return id.isNull() ? -1 : id.toInt();
}

void LoadSecondClassCombo(QComboBox* ClassCombo, QComboBox* SecondCombo) {
    if (G().USESECONDCLASS != u"1" || ClassCombo->currentText().trimmed().isEmpty())
        return;
    const int classId = GetDictKeyId(QStringLiteral("WQ_BOOKSELF"), ClassCombo->currentText());
    SecondCombo->clear();
    LoadDictToCombo(SecondCombo, QStringLiteral("JX_BOOKCLASS") + QString::number(classId), -1);
}

} // namespace core
