#pragma once

#include "exchange/TransContext.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
class Query;
} // namespace db

namespace exchange {

// Whose row this store's title or partner of a number is. Each store numbers its titles and
// partners from its own counter, so the row here of a number the head store also uses is either
// the head's row come down (a copy, which takes the head's changes whatever was edited here since)
// or this store's own, which no change, deletion, merge, stock figure or order of the head's row of
// that number touches.
enum class Origin {
    Copy,
    // Kept as this store's own because its row differed from the head's: maybe a copy edited here
    // while the head changed its own, so the head's copy again once the rows agree (the clerk's
    // change or the head's). An earlier release's record, which does not say why it kept a number,
    // reads as this: it turns only where the rows are the same by the rules above.
    Kept,
    // This store's own for good: met by a pass while the head held no row of the number. A row the
    // head makes of that number later is another one, whatever it holds.
    Own,
};

// What the head's row of a number, as a pass has it at hand, says of this store's row of it.
enum class HeadRow {
    Same,  // the same title or partner: what names it is the head's (see TitleBeside, PartnerBeside)
    Alike, // taken for the same on weak evidence only: the decision it makes is named
    Other, // another one
    None,  // the head holds no row of the number (any more)
};
inline bool SameRow(HeadRow head) {
    return head == HeadRow::Same || head == HeadRow::Alike;
}

// What tells one title of a number from another, as a site holds it.
struct TitleCard {
    QVariant isbn, name, publish, price;
};
// The columns a TitleCard is read from, in its order, each after `alias` ("b." or none).
QString TitleCardColumns(const QString& alias = {});
// The card of a title read as bound values by column name, or from a query from column `first` on.
TitleCard TitleCardOf(const QVariantMap& title);
TitleCard TitleCardAt(const db::Query& q, int first);

// The other site's title of a number and this store's title of it are one book when both hold an
// ISBN and it agrees in any of the forms it is stored in (7536600011, 7-5366-0001-1 and
// 9787536600010 are one): an ISBN names an edition, whatever either site corrected in its name since.
// Only a code whose check digit is right (an ISBN, an EAN) is an ISBN here: "0", "无" or a mistyped
// code in the field is none. Where neither holds one (self-numbered items, stationery, older stock),
// two items may share a name, so they are taken for one (Alike) only where name, publisher and price
// are filled at both sites and agree. An ISBN at one site only tells nothing: another one.
HeadRow TitleBeside(const TitleCard& here, const TitleCard& there);
// A partner of the other site and this store's partner of its number (name, telephone, address,
// kind) are one when their kinds (supplier, customer, member) agree and at least two of name,
// telephone and address are filled at both sites and agree: a correction changes one of them, a name
// alone is no origin. A field empty at either site agrees with nothing.
HeadRow PartnerBeside(const QStringList& here, const QStringList& there);

// What the report adds to every message of a number this store keeps as its own beside the head's
// row of it: the fields that do not agree with both values, and that the number is taken as the
// head's once they agree, e.g. "（ISBN：本店“7-5”，总店“978”；两边一致后按总店的为准）". Where both
// sites hold an ISBN, that and the name; where neither does, name, publisher and price: the fields
// the clerk can make agree.
// Of a number this store holds for good (forGood), it says so instead.
QString TitleDifference(const TitleCard& here, const TitleCard& there, bool forGood = false);
QString PartnerDifference(const QStringList& here, const QStringList& there, bool forGood = false);

// The one record of that decision, read by every pass of a click: one wq_maxid row per number,
// "COPY" + what + store + "-" + id for copies, "KEPT" + ... for numbers kept for a difference (as
// earlier releases marked every number they kept) and "OWN" + ... for this store's own for good. A
// pass writes a decision on `local` in the transaction of the rows it guards, so it commits with
// them.
class Origins {
public:
    // What a number kept as this store's own takes of the head's once it is the head's copy again
    // (its card, its stock): called with the numbers turned, in the transaction that records them.
    using Turn = std::function<void(const std::vector<int>&)>;

    // what: "BOOK" or "CLIENT"; store: the head store whose rows of these numbers come down.
    // report: where the decisions taken on weak evidence and the turns are named (once a click).
    // weakInClick: where the titles taken for the head's copies on weak evidence are gathered, to be
    // named in one line at the click's end (WeakCopiesLine); null: each is named at once.
    Origins(const db::Connection& local, QString what, QString store, QSet<QString>* namedInClick = nullptr,
            Turn turn = {}, std::function<void(const QString&)> report = {},
            QSet<int>* weakInClick = nullptr);

    // The recorded origin of the number; nothing when no pass has decided it yet.
    std::optional<Origin> recorded(int id);
    // Reads the records of the numbers in one statement per chunk: `recorded` asks no more of them.
    void load(const std::vector<int>& ids);

    struct Decision {
        Origin origin;
        bool fresh; // decided now: to be recorded with the rows it guards
    };
    // The origin of this store's row of the number, which must be here: as recorded, else decided
    // now from the head's row of it. The same title or partner (TitleBeside, PartnerBeside) makes it
    // the head's copy. A row that differs from the head's may be a copy edited here while the head
    // changed its own, or this store's own row: nothing tells them apart, so it is kept (Kept), which
    // loses nothing (the head's change is named, not made). A number the head holds no row of is this
    // store's own for good (Own): a copy the head deleted or merged since stays here all the same. A
    // kept number whose row agrees with the head's again is the head's copy again (decided now: the
    // turn); one held for good never is. Whether the head's change of the number waits for this store
    // says nothing either: the change list holds every number the head's change passes apply.
    // Nothing is written.
    Decision decide(int id, HeadRow head);
    // decide, a new decision recorded at once (in the transaction open on the local side).
    Origin of(int id, HeadRow head);
    // Records the decision; a kept number recorded as the head's copy takes the head's card and
    // stock (Turn) with its record, at once or, after deferTurns, at takeTurned.
    void record(int id, Origin origin);
    void deferTurns() { deferring_ = true; }
    void takeTurned();
    // The numbers recorded as kept for a difference: those that may turn.
    const QSet<int>& kept() const { return kept_; }
    // True the first time the number is named as a clash: once a click (once a pass without one).
    bool firstMention(int id);

private:
    QString name(const QString& kind, int id) const;
    // True the first time `key` of the number is named in this click.
    bool once(const QString& key, int id);
    void tell(const QString& line) const;
    // Reads every number recorded as held for good, once.
    void loadOwn();

    const db::Connection& local_;
    QString what_, store_;
    QSet<int> kept_, own_;
    QHash<int, Origin> known_;
    QSet<int> unrecorded_; // read and found without a record
    bool ownLoaded_ = false;
    QSet<int> named_;
    QSet<QString>* namedInClick_;
    Turn turn_;
    bool deferring_ = false;
    std::vector<int> turned_;
    QSet<int> wasKept_; // turned by this object: a transaction rolled back and run again turns them again
    QSet<int> weak_;    // decided the head's copy (or turned) on weak evidence: named when recorded
    QSet<QString> told_;
    std::function<void(const QString&)> report_;
    QSet<int>* weakInClick_;
};

// The one line that names the titles taken for the head's copies on weak evidence (no ISBN at either
// site; name, publisher and price the same), how many and which: after the records are lost, a
// first click may meet hundreds of them.
QString WeakCopiesLine(QList<int> ids);

// The record of whose titles (partners) of the head store `store`'s numbers are here, as every
// pass reads it.
Origins TitleOrigins(const TransContext& ctx, const QString& store);
Origins PartnerOrigins(const TransContext& ctx, const QString& store);

// The titles and partners this store made that are not sent up yet (and so came from no other
// site), whose number the head store `store` holds no row of: recorded as this store's own for good,
// before any pass of the click meets them, whether the click sends them up or not. The head's later
// row of such a number is another one. A number the head holds a row of is left to the pass that
// meets it. Nothing is written where nothing is new.
struct OwnNumbers {
    // Titles that go up under the head's number (TRANS_UPBOOKSTOC "1") become the head's: left out.
    bool titles = true;
    // Whether this click sends them up: where it does not, they stay unsent, and only the numbers
    // made since the last click that looked are read.
    bool titlesGoUp = true;
    bool partnersGoUp = true;
};
void RecordOwnNumbers(const TransContext& ctx, const QString& store, const OwnNumbers& what);

// The titles (partners) kept as this store's own whose card here agrees with the head store
// `store`'s again (the clerk made them agree): recorded as the head's copies, each taking the head's
// current card (and a title the head's stock), in one transaction. Nothing is named.
void TurnAgreeingTitles(const TransContext& ctx, const QString& store);
void TurnAgreeingPartners(const TransContext& ctx, const QString& store);

} // namespace exchange
