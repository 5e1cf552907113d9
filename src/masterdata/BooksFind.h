#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace masterdata {

// A date criterion of the book search: ">" takes the column from Value on, "<" before Value, where
// Value is the start or end of the picked day (core::PeriodStart, core::PeriodEnd).
struct BookFindDate {
    QString Op; // ">" or "<"
    QDateTime Value;
};

// What the operator filled in on the two criteria pages of the book search. Empty texts are
// unused criteria; texts are taken as typed (the builder trims where the search does).
struct BookFindCriteria {
    QString MatchMode = QStringLiteral("模糊查询");
    QString Name, Publish, Isbn, Author, BusiClass, IsbnClass, PriceFrom, PriceTo, SelfClass, NameJp, SelfNo,
        BookClass, BookId;
    std::optional<BookFindDate> InputDate, PubDate, StsTime;
    QString InMode, SeriName, Translator, IssueNo, SeqNo, Media;
    bool NonNormalSts = false;
    QString ShowType; // "全部", "在用目录", "不显目录"; empty when the choice is not offered
    // The store of 分部 (its number), empty for every store.
    QString StoreNo;
    QString SortText; // the sort combo's text
    // The duplicate-title view joined in (empty: no duplicate check) and the 相同字数 it was made
    // with.
    QString SameBookView;
    int SameNameNum = 0;
};

// The sort column for the sort combo's text; any text not offered sorts by id.
QString BookFindSortColumn(const QString& SortText);
// The sort combo's entries, in order.
QStringList BookFindSortEntries();

// The statement the search runs: select list, the catalogue joined with the ISBN-class words,
// the conditions of the filled criteria (every typed or chosen value bound) and the order. Throws
// std::invalid_argument with the message to show when a number field holds no number.
core::SqlCondition BuildBooksFindSql(const BookFindCriteria& c);
// The count of a search's rows: its statement without the order, counted.
core::SqlCondition BooksFindCountSql(const core::SqlCondition& search);
// Whether any criterion other than the store is filled (the search asks before listing all).
bool HasBookFindCondition(const BookFindCriteria& c);

// The statement of the duplicate-title view for 相同字数 n (0: the whole name), SQL Server text.
QString SameBookViewSql(int SameNameNum);

// The periodical issues of one year, as the generator makes them.
struct MagazineIssueRequest {
    QString Name;    // the periodical's name; the issues add 01, 02, ...
    QString Barcode; // the typed self code; its first 13 characters are used
    QString Publish;
    double Price = 0;
    double SaleDiscount = 1;
    int Count = 0;            // issues per year
    bool TwoDigitCode = true; // "使用2位期号(共为15位)"
};
struct MagazineIssueResult {
    int Created = 0;
    int Skipped = 0;
    std::vector<int> Ids; // ids of the created books
};
// Takes Count ids from the BOOKINFO counter (a skipped issue's id stays unused), then in one
// transaction writes each issue that is not in the catalogue yet (same name and code in any
// store) with its stock row in warehouse LibNo of the current store. Rolls back and throws on
// any failure.
MagazineIssueResult CreateMagazineIssues(const MagazineIssueRequest& Request, int LibNo);

// Shows a hidden book (cover -1) or hides a shown one, in the book's own store; with several
// stores the change is queued for the others in the same transaction. Returns the new cover.
int ToggleBookShowState(const QString& StoreNo, int BookId, int Cover);

} // namespace masterdata
