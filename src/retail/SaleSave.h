#pragma once

#include "db/Dataset.h"

#include <QString>
#include <functional>

namespace retail {

// The header's other fee: the number typed (0 when none); with ChangeSave and no fee a negative
// change (the customer paid less); with UseRound the difference between the charged total SumSPre
// and the net total N is added, after a reopened sale drops a fee of at most 0.05.
double SaleOtherFee(const QString& TypedFee, const QString& ChangeText, bool ChangeSave, bool UseRound,
                    bool Reopened, double N, double SumSPre);

// What the till hands to the save once its checks, password and question are done.
struct SaleSaveInput {
    QString opType = QStringLiteral("insert"); // "insert" (new sale) or "update" (a reopened one)
    QString kind = QStringLiteral("S");        // Is_Ctype
    QString storeNo;
    QString orderNo; // a new sale's number when already drawn at the first line, else empty
    int modeId = 0;
    QString remark; // trimmed, without quotes
    double discount = 0;
    double otherFee = 0;
    double sumSPre = 0; // the net total as charged (rounded to 1 decimal with SALEUSEROUND)
    // The member: the trimmed member box, the loaded member's id (0 for none) and own store (when
    // empty, the store of the member's row of that id and number), its spending, discount and
    // class, and the prepaid balance shown (Lbl_PreMoney).
    QString memberNo;
    int memberClientId = 0;
    QString memberStore;
    double subMoney = 0;
    double memDiscount = 1;
    QString memberCclass;
    double preMoneyShown = 0;
    QString preMoneyType = QStringLiteral("0"); // SALEPREMONEYTYPE
    QString preMoneyCclass;                     // SALEPREMONEYCCLASS: the class that 追加再扣 spares
};

struct SaleSaveResult {
    QString orderNo;
    QString logText;     // 新增零售单 / 修改零售单
    double preMoney;     // the member's prepaid balance after the sale (If_PreMoney)
    bool booked = false; // a prepaid booking was made
    double cost = 0;     // cost of the changed quantities of a costed sale
};

// The database work of saving a retail sale (header TQ_BookSell and lines TQ_BookSInfo of the
// till; no widgets here). A new sale's number is drawn first; then one transaction writes header
// and lines with all their effects — prepaid booking, cost records of re-discounted lines,
// stock, cost of changed quantities, money_pf, member spending, log, edit mark — or nothing.
//
// On failure the datasets keep the sale as the cashier built it and saving again books it once.
// A reopened sale changed by another workstation meanwhile is refused (core::DocumentChangedError).
// The member-sharing server gets its statements only once the transaction has committed.
class SaleSave {
public:
    SaleSave(db::Dataset& header, db::Dataset& lines, const SaleSaveInput& input);

    // afterCommit runs once the datasets show the saved state.
    SaleSaveResult run(const std::function<void()>& afterCommit = {});

    static db::UpdateSql HeaderUpdateSql(bool totals);
    static db::UpdateSql LineUpdateSql(bool newSale);

    // The prepaid amount a new sale books (0: none), from the balance shown and the settings.
    static double PrepaidAmount(const QString& preMoneyType, bool classExempt, double shownBalance,
                                double sumSPre, double otherFee);

private:
    bool isNew() const { return in_.opType != u"update"; }
    bool linesChanged() const;
    void stampLines();
    void setHeaderValues();
    void effects(db::Connection& c);
    void moveStockAndCost(db::Connection& c);
    void memberSpending(db::Connection& c);

    db::Dataset& header_;
    db::Dataset& lines_;
    SaleSaveInput in_;
    SaleSaveResult result_;
    int maxSeqNo_ = 0;
    QString oldMember_;
    double oldMoneyS_ = 0;
};

} // namespace retail
