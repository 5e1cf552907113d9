/*
 * Reads and writes the dictionary entries in wq_dict and keeps the wq_busclass parameter rows in
 * step with them. The free functions answer from fixed tables what a kind is called, which
 * parameter lists follow it and which catalogue column stores its words; the write methods build
 * their statements from those answers. Numbers tie an entry to wq_dict, but words tie it to its
 * parameter rows and to the books, so a rename has to reach further than a change of number. Each
 * write method runs in one transaction that takes effect at its final commit.
 */
#include "masterdata/Dictionaries.h"

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QHash>
#include <QSqlQuery>

namespace masterdata {

namespace {

const QString kSecondClassPrefix = QStringLiteral("JX_BOOKCLASS");
const QString kPayModes = QStringLiteral("WQ_BOOKOUT");
const QString kOwnClasses = QStringLiteral("WQ_BOOKSELF");
const QString kBusinessClasses = QStringLiteral("WQ_BUSI_CLASS");

// Both texts are plain UTF-8 bytes, so readers of the table convert them with fromUtf8 before
// comparing or showing them.
struct KindInfo {
    const char* kind;
    const char* caption;
};

// Kind and caption, in the order of the menu entries that open them.
const KindInfo kKinds[] = {
    {"WQ_UserMode", "客户类别"},
    {"WQ_USERGRADE", "业务部"},
    {"JX_DEPARTMENT", "事业部"},
    {"WQ_BUSI_CLASS", "经营分类"},
    {"WQ_BOOKIN_STS", "单据状态"},
    {"WQ_SENTMODE", "发货方式"},
    {"WQ_BOOKOUT", "支付方式"},
    {"WQ_AREA", "地区类别"},
    {"JX_REMARK_STS", "备忘录处理状态"},
    {"ORDER_ADDMESG1", "单据附加信息1"},
    {"ORDER_ADDMESG2", "单据附加信息2"},
    {"WQ_ISBN", "ISBN分类"},
    {"WQ_BOOKCOVER", "图书装帧"},
    {"WQ_BOOKSIZE", "图书开本"},
    {"WQ_ISSUE", "征订期号"},
    {"WQ_BOOKSELF", "图书自定义类别"},
    {"WQ_MEDIA", "类别"},
    {"WQ_BOOKINFO_STS", "图书状态"},
    {"JX_BOOKINMODE", "购销方式"},
};

// The list ids below are the program's own constants, spliced into the statements.
QString ListIds(const QString& kind) {
    // Gives "7,15" for the pay modes. For a kind without lists the result is empty and would leave
    // "in ()" in the statement, so callers first test that DictParamLists is not empty.
    QStringList ids;
    for (const DictParamList& list : DictParamLists(kind))
        ids << QString::number(list.id);
    return ids.join(QLatin1Char(','));
}

} // namespace

const QStringList& DictKinds() {
    // Filled on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList kinds = [] {
        QStringList all;
        for (const KindInfo& k : kKinds)
            all << QString::fromUtf8(k.kind);
        return all;
    }();
    return kinds;
}

// Tests the beginning of the kind and nothing after it, so JX_BOOKCLASS3 and JX_BOOKCLASS12 both
// match.
bool IsSecondClassKind(const QString& kind) {
    return kind.startsWith(kSecondClassPrefix);
}

QString DictCaption(const QString& kind) {
    // Second-level kinds are made at run time from a class number and have no row in kKinds, so
    // they are recognised by their prefix before the table is searched.
    if (IsSecondClassKind(kind))
        return QStringLiteral("二级分类");
    for (const KindInfo& k : kKinds)
        if (kind == QString::fromUtf8(k.kind))
            return QString::fromUtf8(k.caption);
    return QStringLiteral("类别");
}

const std::vector<DictParamList>& DictParamLists(const QString& kind) {
    // Pay modes: 7 settled at once, 15 settlement per mode. Own classes: 2 retail discount,
    // 4 last wholesale price, 5 price editable at the till, 9 in the whole-order discount,
    // 14 member discount capped. Business classes: 10 entered at purchase price, 1 VAT rate.
    static const std::vector<DictParamList> payModes{{7, 0}, {15, 0}};
    // A new own class therefore gets five rows, with 1.0 in list 2 and 0 in the other four.
    static const std::vector<DictParamList> ownClasses{{2, 1.0}, {4, 0}, {5, 0}, {9, 0}, {14, 0}};
    // A new business class starts at 0 in list 10 and 0.17 in list 1.
    static const std::vector<DictParamList> businessClasses{{10, 0}, {1, 0.17}};
    static const std::vector<DictParamList> none;
    if (kind == kPayModes)
        return payModes;
    if (kind == kOwnClasses)
        return ownClasses;
    if (kind == kBusinessClasses)
        return businessClasses;
    return none;
}

// The result is spliced into the update in ChangeEntry, since a column name cannot be bound as a
// value. It must stay one of these fixed names and never come from typed text.
QString CatalogueColumn(const QString& kind) {
    if (kind == kOwnClasses)
        return QStringLiteral("self_class");
    if (kind == kBusinessClasses)
        return QStringLiteral("busi_class");
    if (IsSecondClassKind(kind))
        return QStringLiteral("book_class");
    return {};
}

// Covers the same three kinds as CatalogueColumn; a kind added to one needs its branch in the
// other, or the question and the update no longer match.
QString CatalogueRenameQuestion(const QString& kind) {
    if (kind == kOwnClasses)
        return QStringLiteral("是否将书目库中对应记录的自定类别也做修改?");
    if (kind == kBusinessClasses)
        return QStringLiteral("是否将书目库中对应记录的营业类别也做修改?");
    if (IsSecondClassKind(kind))
        return QStringLiteral("是否将书目库中对应记录的二级分类也做修改?");
    return {};
}

// The kind and the exact word must both match, so the same word in another dictionary stays
// editable.
bool IsProtectedPayMode(const QString& kind, const QString& word) {
    return kind == kPayModes && (word == QStringLiteral("现金") || word == QStringLiteral("支票"));
}

int Dictionaries::Bound(const QString& kind) const {
    // Without a row the scalar is null and toInt turns it into 0, so entries numbered from 0
    // upwards count as user-defined.
    return c_.scalar(QStringLiteral("select max_id from wq_reserve where name = :name"), {{"name", kind}})
        .toInt();
}

std::vector<DictEntry> Dictionaries::Entries(const QString& kind) const {
    std::vector<DictEntry> entries;
    db::Query q =
        c_.exec(QStringLiteral("select key_id, key_word from wq_dict where name = :name order by key_id"),
                {{"name", kind}});
    while (q.next())
        entries.push_back({q.value(0).toInt(), q.value(1).toString()});
    return entries;
}

bool Dictionaries::NumberTaken(const QString& kind, int keyId, std::optional<int> exceptKeyId) const {
    // An entry that keeps its number is no clash and needs no query: changing entry 7 to 7 gives
    // false here, while 7 to 8 goes on to look for an 8.
    if (exceptKeyId && *exceptKeyId == keyId)
        return false;
    return !c_.scalar(QStringLiteral("select key_id from wq_dict where name = :name and key_id = :key_id"),
                      {{"name", kind}, {"key_id", keyId}})
                .isNull();
}

bool Dictionaries::WordTaken(const QString& kind, const QString& word, std::optional<int> exceptKeyId) const {
    QString sql = QStringLiteral("select key_id from wq_dict where name = :name and key_word = :key_word");
    QVariantMap params{{"name", kind}, {"key_word", word}};
    // The entry's own row is left out by its old number, so saving an unchanged word is no clash.
    // The extra value is added together with its condition, which keeps placeholders and values
    // matched.
    if (exceptKeyId) {
        sql += QStringLiteral(" and key_id <> :old_key_id");
        params.insert(QStringLiteral("old_key_id"), *exceptKeyId);
    }
    return !c_.scalar(sql, params).isNull();
}

// Does not test for duplicates itself; NumberTaken and WordTaken are there for the caller to ask
// first.
void Dictionaries::AddEntry(const QString& kind, int keyId, const QString& word) const {
    db::Transaction t(c_);
    c_.execSql(QStringLiteral("insert into wq_dict(name,key_id,key_word) values(:name,:key_id,:key_word)"),
               {{"name", kind}, {"key_id", keyId}, {"key_word", word}});
    if (!DictParamLists(kind).empty()) {
        // Clearing the word from the lists first leaves one row per list after the inserts. A new
        // pay mode ends with two rows, in lists 7 and 15, both at 0.
        c_.execSql(
            QStringLiteral("delete from wq_busclass where id in (%1) and name = :name").arg(ListIds(kind)),
            {{"name", word}});
        for (const DictParamList& list : DictParamLists(kind))
            c_.execSql(QStringLiteral("insert into wq_busclass(id,name,taxrate) values(:id,:name,:taxrate)"),
                       {{"id", list.id}, {"name", word}, {"taxrate", list.taxrate}});
    }
    t.commit();
}

void Dictionaries::ChangeEntry(const QString& kind, int oldKeyId, const QString& oldWord, int keyId,
                               const QString& word, bool renameInCatalogue) const {
    db::Transaction t(c_);
    // The row is found by its old number, because the same statement may give it a new one.
    c_.execSql(QStringLiteral("update wq_dict set key_id = :key_id, key_word = :key_word "
                              "where name = :name and key_id = :old_key_id"),
               {{"name", kind}, {"key_id", keyId}, {"key_word", word}, {"old_key_id", oldKeyId}});
    // Parameter rows and books store the word and not the number, so a change of number alone ends
    // with the update above.
    if (word != oldWord) {
        if (!DictParamLists(kind).empty()) {
            const QString ids = ListIds(kind);
            // The new word is no entry of the kind, so a row of it in these lists is a leftover.
            c_.execSql(QStringLiteral("delete from wq_busclass where id in (%1) and name = :name").arg(ids),
                       {{"name", word}});
            // Renaming in place keeps the values set for the entry, which a delete and insert
            // would reset. It has to follow the delete above: renaming A to B while a leftover B
            // is still in list 7 would leave two rows for B there.
            c_.execSql(
                QStringLiteral("update wq_busclass set name = :name where id in (%1) and name = :old_name")
                    .arg(ids),
                {{"name", word}, {"old_name", oldWord}});
        }
        // The column is empty for kinds whose words the catalogue does not store, and then no book
        // is touched even when renameInCatalogue is set. A single arg call fills both places of
        // %1.
        const QString column = CatalogueColumn(kind);
        if (renameInCatalogue && !column.isEmpty())
            c_.execSql(QStringLiteral("update wq_bookinfo set %1 = :word where %1 = :old_word").arg(column),
                       {{"word", word}, {"old_word", oldWord}});
    }
    t.commit();
}

void Dictionaries::DeleteEntry(const QString& kind, int keyId, const QString& word) const {
    db::Transaction t(c_);
    // The entry is removed by number but its parameter rows by word, so the caller must pass the
    // word stored for that same number.
    c_.execSql(QStringLiteral("delete from wq_dict where name = :name and key_id = :key_id"),
               {{"name", kind}, {"key_id", keyId}});
    if (!DictParamLists(kind).empty())
        c_.execSql(
            QStringLiteral("delete from wq_busclass where id in (%1) and name = :name").arg(ListIds(kind)),
            {{"name", word}});
    t.commit();
}

} // namespace masterdata
