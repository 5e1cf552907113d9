#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace admin {

// ---- the workstations that may log in (parameter list 13) --------------------------------------

// The listed workstation codes (taxrate 1), ordered by name.
QStringList AllowListNames();

// Makes list 13 hold exactly the trimmed, non-blank, distinct lines, in one transaction: a failure
// half-way leaves the list as it was, so no workstation is locked out by a broken save.
void SaveAllowList(const QStringList& lines);

// Whether list 13 lists the code.
bool AllowListHas(const QString& code);

// The code this workstation will log in with under the given login flags and machine number.
QString NextLoginCode(bool useMachineNo, const QString& machineNo);

// The code a change of the login restriction would lock out: with the restriction on and the
// code this workstation would log in with next missing from list 13, that code; else nothing.
std::optional<QString> LockedOutCode(bool limitLogin, bool useMachineNo, const QString& machineNo);

// The message refusing such a change, naming the code.
QString LockOutMessage(const QString& code);

// Runs the maintenance statements of the memo, one per non-blank line, each committed by
// itself. A failing line throws; the lines before it stay committed.
void RunMaintenanceStatements(const QStringList& lines);

// ---- price parameters ---------------------------------------------------------------------------

// The switch rows of the parameter lists, as wq_prn_dict keeps them under CONF_PRCDISCOUNT.
struct PriceSwitch {
    int seqNo;
    const char* itemName; // UTF-8
    const char* fieldName;
};
const PriceSwitch* PriceSwitches(int* count);

// Inserts the switch row named by fieldName when it is missing.
void EnsurePriceParamItem(int seqNo, const QString& itemName, const QString& itemValue,
                          const QString& fieldName);
// Ensures every switch row (value 0 where missing); returns how many rows were inserted.
int EnsurePriceParamItems();

// The dictionary a parameter list is filled from when empty, and the value of a new entry;
// lists without a dictionary give an empty name.
struct ParamListSource {
    QString dictName;
    QString value;
};
ParamListSource ParamListSourceOf(int listId);

// Fills an empty dictionary-based list from its dictionary (list 7: 现金 and 支票 set to 1).
// Returns whether rows were added. Runs on the caller's transaction when one is open.
bool FillParamListIfEmpty(int listId);

// Whether the list's values are bounded to 0..1 (every list but 12 and 17).
bool ParamListBounded(int listId);

// The first time the member discount of the books is switched on, member discounts outside
// (0, 1] become 1 on every book; later calls change nothing. Returns whether it ran.
bool NormaliseMemberDiscountsOnce();

// ---- number boxes -------------------------------------------------------------------------------

// The number a box holds, or nothing when the text is no finite number (nan, inf, letters).
std::optional<double> ParseNumber(const QString& text);
// The whole number a box holds, or nothing.
std::optional<int> ParseWhole(const QString& text);

} // namespace admin
