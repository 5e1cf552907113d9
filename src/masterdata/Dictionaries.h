#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace masterdata {

// A parameter list of wq_busclass that follows the entries of a dictionary, and the value a new
// entry starts with in it.
struct DictParamList {
    int id;
    double taxrate;
};

struct DictEntry {
    int key_id = 0;
    QString key_word;
};

// The kinds the dictionary window maintains, in the order of the menu.
const QStringList& DictKinds();
// A second-level class list: JX_BOOKCLASS followed by the key_id of its own class.
bool IsSecondClassKind(const QString& kind);
// The window caption of a kind; "类别" for a kind the program does not know.
QString DictCaption(const QString& kind);
// The wq_busclass lists kept in step with the entries of a kind; empty for most kinds.
const std::vector<DictParamList>& DictParamLists(const QString& kind);
// The catalogue column that stores the words of a kind (wq_bookinfo), empty when none does, and
// the question asked before a renamed word is carried into it.
QString CatalogueColumn(const QString& kind);
QString CatalogueRenameQuestion(const QString& kind);
// Pay modes other windows rely on by word: they can be neither changed nor deleted.
bool IsProtectedPayMode(const QString& kind, const QString& word);

// The dictionaries in wq_dict with their system-entry bounds (wq_reserve) and the parameter
// rows that follow them. Checks and writes only: the windows tell the user. Every value is bound,
// so words with quotes are stored as typed.
class Dictionaries {
public:
    explicit Dictionaries(db::Connection& connection) : c_(connection) {}

    // Entries with a key_id below the bound are system entries; 0 for a kind without a row.
    int Bound(const QString& kind) const;
    std::vector<DictEntry> Entries(const QString& kind) const;

    // Another entry of the kind has this number / this word; on a change, exceptKeyId is the
    // entry's own number as it was, which never counts.
    bool NumberTaken(const QString& kind, int keyId, std::optional<int> exceptKeyId) const;
    bool WordTaken(const QString& kind, const QString& word, std::optional<int> exceptKeyId) const;

    // The entry and one parameter row per list of its kind, in one transaction. A parameter row
    // of the same word left behind in a list starts over with the list's initial value.
    void AddEntry(const QString& kind, int keyId, const QString& word) const;
    // Number and word of the entry, its parameter rows renamed with it and, when asked, the
    // catalogue's books carried over to the new word; all in one transaction.
    void ChangeEntry(const QString& kind, int oldKeyId, const QString& oldWord, int keyId,
                     const QString& word, bool renameInCatalogue) const;
    // The entry and its parameter rows in every list of its kind, in one transaction. Books,
    // partners and orders keep the number or word they store.
    void DeleteEntry(const QString& kind, int keyId, const QString& word) const;

private:
    db::Connection& c_;
};

} // namespace masterdata
