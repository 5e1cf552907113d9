// The till's members: the lookup, re-pricing the lines for the member, the group's purchases,
// the prepaid notice and topping up prepaid money.
#include "core/BookLookup.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/OrderLines.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/TypedNumber.h"
#include "retail/BookSaleForm.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace retail {

namespace {

QString money(double v) {
    return QLocale::c().toString(v, 'f', 2);
}

bool sharedMembers() {
    return core::G().USESALEMONEYPRESHARE.trimmed() == u"1";
}

} // namespace

void TBookSaleForm::clearMember() {
    // The member loaded before goes whole: a save must not take its id, discount or money for
    // whatever the box holds now.
    Member = {};
    lbl_MemberName->clear();
    Is_MemberCclass.clear();
    Is_AlonePass.clear();
    If_SubMoney = 0;
    If_PreMoney = 0;
    If_MemDiscount = 1.0;
    Ii_MemberClientID = 0;
    Lbl_PreMoney->setText(QStringLiteral("0.00"));
    // Nor does its prepaid share stay taken off 应收: the cash now pays the whole amount due.
    SetMoneyNoDisp();
}

void TBookSaleForm::fillMember(const TillMemberRow& row) {
    Member = row;
    lbl_MemberName->setText(row.name);
    CT_Discount->setText(QString::number(row.ibdiscount, 'g', 10));
    If_MemDiscount = row.ibdiscount;
    Ii_MemberClientID = row.id;
    If_SubMoney = row.sub_money;
    Is_AlonePass = row.dg_no;
    Is_Contact = row.contact;
    Is_Tel = row.phone;
    Is_MemberCclass = row.cclass;
}

void TBookSaleForm::Et_MemberNoKeyPress() {
    const QString x = Et_MemberNo->text().trimmed();
    memberLookedUp_ = x;
    const bool hadMember = Ii_MemberClientID > 0;
    // An amount typed (or refused) for the member before is not booked for the one looked up now.
    Et_AddPreMoney->clear();
    if (x.isEmpty()) {
        CT_Discount->setText(QString::number(com_discount, 'f', 2));
        clearMember();
        return;
    }
    const MemberFindResult found = FindMember(x, sharedMembers());
    switch (found.status) {
    case MemberFindStatus::Blank:
    case MemberFindStatus::NotFound:
        clearMember();
        ui::ShowMessage(QStringLiteral("没有此编号的会员"));
        Et_MemberNo->setFocus();
        return;
    case MemberFindStatus::SameName:
        clearMember();
        ui::ShowMessage(QStringLiteral("有相同姓名会员，请先去会员查询窗口通过姓名查询确定对应会员编号."));
        return;
    case MemberFindStatus::SamePhone:
        clearMember();
        ui::ShowMessage(
            QStringLiteral("有相同手机号码会员，请先去会员查询窗口通过手机号码查询确定对应会员编号."));
        return;
    case MemberFindStatus::Found:
        break;
    }
    Et_MemberNo->setText(found.row.member_no);
    memberLookedUp_ = Et_MemberNo->text().trimmed();
    fillMember(found.row);
    if (found.row.in_date.isValid() && core::GetServerDateTime() > found.row.in_date)
        ui::ShowMessage(QStringLiteral("注意!会员身份已到期!"));
    if (core::G().SALEUSEPREMONEY.trimmed() == u"1") {
        If_PreMoney = MemberPreMoney(found.row, core::G().Gs_StoreNo, sharedMembers());
        Lbl_PreMoney->setText(money(If_PreMoney));
    }
    repriceForMember(hadMember);
    if (Is_SameClassQuery == u"1")
        openGroupPurchases();
    CT_ISBN->setFocus();
}

void TBookSaleForm::repriceForMember(bool hadMember) {
    if (!TQ_BookSInfo.isOpen() || TQ_BookSInfo.isEmpty())
        return;
    const bool saved = Lb_QueryLib;
    Lb_QueryLib = false;
    if (Pricing.DiscountOnDisc == u"1" && !hadMember) {
        if (ui::AskYesNo(QStringLiteral("统一在现有折扣上再打折吗？"), QStringLiteral("提示")))
            core::BatchSetDiscount(TQ_BookSInfo, QStringLiteral("discount"),
                                   u'%' + CT_Discount->text().trimmed());
    } else if (Pricing.BookSaleMemDiscount != u"1") {
        const ui::Answer a = ui::AskYesNoCancel(
            QStringLiteral("折扣全部改成一样请选:[是]，按设置修改各条折扣请选:[否]，不做改变请选:[取消]"),
            QStringLiteral("系统提示"));
        if (a != ui::Answer::Cancel)
            UptFieldValueDisc(a == ui::Answer::Yes);
    } else {
        ApplyMemberBookDiscounts();
    }
    Lb_QueryLib = saved;
    SetMoneyNoDisp();
}

void TBookSaleForm::ApplyMemberBookDiscounts() {
    retail::ApplyMemberBookDiscounts(TQ_BookSInfo, core::G().Gs_StoreNo);
}

void TBookSaleForm::openGroupPurchases() {
    const QString top = GroupTopMember(Member, core::G().Gs_StoreNo, core::GetServerDateTime().addDays(-30));
    if (top.isEmpty())
        return;
    core::BookHistoryRequest r;
    r.receiver = this;
    r.selType = 8;
    r.memberNo = top;
    r.selBookNum = true;
    r.selDiscount = true;
    r.run = true;
    core::OpenBookHistory(this, r);
}

bool TBookSaleForm::prepaidShareApplies() const {
    return Is_OpType == u"insert" && Ii_MemberClientID > 0 && core::G().SALEUSEPREMONEY.trimmed() == u"1" &&
           Is_PreMoneyType == u"1" && Sum_SPre > 0 && Lbl_PreMoney->text().toDouble() > 0;
}

double TBookSaleForm::prepaidRest() const {
    const double p = Lbl_PreMoney->text().toDouble();
    const double t = Sum_SPre + If_OtherFee;
    return p >= t ? 0 : t - p;
}

QString TBookSaleForm::prepaidKey() const {
    return QStringLiteral("%1|%2|%3")
        .arg(Ii_MemberClientID)
        .arg(money(Sum_SPre + If_OtherFee), Lbl_PreMoney->text());
}

void TBookSaleForm::settlePrepaid() {
    // The save books the share whatever way it is reached: the clerk hears of it, and 应收 shows
    // what is left for the cash, before any cash is taken.
    if (!prepaidShareApplies() || prepaidSettledFor_ == prepaidKey())
        return;
    const double p = Lbl_PreMoney->text().toDouble();
    const double t = Sum_SPre + If_OtherFee;
    const QString due = money(t);
    QString text = QStringLiteral("注意:") + QString(20, u' ') + QStringLiteral("\r\n") +
                   QStringLiteral("有预收款:") + Lbl_PreMoney->text() + QStringLiteral("\r\n") +
                   QStringLiteral("合计应收:") + due + QStringLiteral("\r\n");
    const double rest = prepaidRest();
    text += QStringLiteral("扣除:") + (p >= t ? due : Lbl_PreMoney->text()) + QStringLiteral("\r\n") +
            QStringLiteral("实际应收:") + money(rest) + QStringLiteral("\r\n");
    prepaidSettledFor_ = prepaidKey();
    CT_money_ZS->setText(money(rest));
    if (const std::optional<double> change = cashChange())
        Et_Change->setText(money(*change));
    ui::MessageBox(text, QStringLiteral("系统提示"));
}

bool TBookSaleForm::memberBoxDiffers() const {
    // A number typed over the loaded member's is not that member: money booked now would go to one
    // with the other's id, discount and balance.
    const QString typed = Et_MemberNo->text().trimmed();
    return Ii_MemberClientID != 0 ? typed != Member.member_no.trimmed() : !typed.isEmpty();
}

void TBookSaleForm::Et_AddPreMoneyKeyPress() {
    const QString t = Et_AddPreMoney->text().trimmed();
    // A number typed for no member found is told, as the save tells it: nothing is booked.
    if (t.isEmpty() || (Ii_MemberClientID <= 0 && Et_MemberNo->text().trimmed().isEmpty())) {
        Et_Cash->setFocus();
        return;
    }
    if (memberBoxDiffers()) {
        ui::ShowMessage(QStringLiteral("会员编号不正确"));
        Et_MemberNo->setFocus();
        return;
    }
    const QString problem = db::TypedNumberProblem(t, QStringLiteral("加减预收款"), db::MoneyRange());
    if (!problem.isEmpty()) {
        ui::ShowMessage(problem);
        Et_AddPreMoney->selectAll();
        return;
    }
    const double amount = t.toDouble();
    if (amount == 0) {
        Et_Cash->setFocus();
        return;
    }
    if (!ui::AskYesNoWhileTyping(QStringLiteral("确认加减预收款吗？"), QStringLiteral("提示"), CT_ISBN))
        return;
    const int payId = core::GetDictKeyId(QStringLiteral("WQ_BOOKOUT"), CT_Mode->currentText());
    const QString now = core::GetServerDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    const QString store = core::G().Gs_StoreNo;
    try {
        // With shared members the balance is the sharing server's whole one, else this store's.
        If_PreMoney = ChangePrepaid(
            core::MainDb(), store, Member.member_no, amount,
            [&] { return MemberPreMoney(Member, store, sharedMembers()); },
            [&] {
                core::AddPayOther(Member.member_no, Member.id, QStringLiteral("insert"), payId,
                                  QStringLiteral("M"), store, t, QString(), now);
            });
    } catch (const PrepaidBalanceError& e) {
        If_PreMoney = e.balance();
        Lbl_PreMoney->setText(money(If_PreMoney));
        ui::ShowMessage(e.text());
        Et_AddPreMoney->selectAll();
        return;
    }
    Lbl_PreMoney->setText(money(If_PreMoney));
    Et_AddPreMoney->clear();
    Et_Cash->setFocus();
}

} // namespace retail
