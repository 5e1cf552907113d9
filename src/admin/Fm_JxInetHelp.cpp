/*
 * Fetches statements from a configured server by HTTP POST and runs them through RunRemoteAnswer,
 * to maintain the print layouts named in the dictionary. Btn_InitClick asks for the catalogue of
 * names and refills the list; Btn_QueryClick asks for the layout of one chosen name or of each
 * listed name in turn. Both first stop at HostMissing(), then collect their results through
 * RunRemoteStatements in one RemoteRunReport and hand it to Finish, which tells the operator the
 * outcome. The host is read once, in the constructor, so a changed setting takes effect only in a
 * new window.
 */
#include "admin/Fm_JxInetHelp.h"
#include "ui/GuardedConnect.h"

#include "core/Lookups.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {

// Serves both as the entry shown and as the marker that Btn_QueryClick compares with, so both uses
// must keep the same text.
const QString kAllEntry = QStringLiteral("全部检查");
const QString kPrnHelp = QStringLiteral("JX_PRNHELP");

} // namespace

TFm_JxInetHelp::TFm_JxInetHelp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fm_JxInetHelp"));
    setWindowTitle(QStringLiteral("网上帮助"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* form = new QGridLayout;
    ui::AddField(form, QStringLiteral("处理类型"), ui::NewCombo(this, cb_QryType, "cb_QryType", false), 0, 0);
    cb_QryType->addItem(QStringLiteral("检查打印语句"));
    ui::AddField(form, QStringLiteral("打印格式"), ui::NewCombo(this, cb_SelList, "cb_SelList", true), 1, 0);
    cb_SelList->setMinimumContentsLength(20);
    Lbl_Msg = new QLabel(this);
    Lbl_Msg->setObjectName(QStringLiteral("Lbl_Msg"));
    Lbl_Msg->setWordWrap(true);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(ui::NewButton(this, Btn_Query, "Btn_Query", QStringLiteral("&Q开始处理"), true));
    bar->addWidget(ui::NewButton(this, Btn_Init, "Btn_Init", QStringLiteral("初始化"), true));
    bar->addWidget(ui::NewButton(this, Btn_Close, "Btn_Close", QStringLiteral("退出"), true));
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(Lbl_Msg);
    root->addLayout(bar);

    // The captions carry no mnemonic; Alt+I and Alt+X reach the two buttons all the same.
    Btn_Init->setShortcut(QKeySequence(QStringLiteral("Alt+I")));
    Btn_Close->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this, &TFm_JxInetHelp::Btn_QueryClick);
    ui::connectGuarded(Btn_Init, &QPushButton::clicked, this, &TFm_JxInetHelp::Btn_InitClick);
    ui::connectGuarded(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
    installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(cb_QryType), static_cast<QWidget*>(cb_SelList)})
        w->installEventFilter(this);

    // No host is built in: the setting must name the maker's server.
    Is_JxNetUrl = core::GetConfigValue(QStringLiteral("TRANSSEL_JXNETURL"), QString()).trimmed();
    FillSelList(kAllEntry);
}

// The order is part of the contract: dictionary names first, kAllEntry last, because
// Btn_QueryClick leaves out the last item when it collects the names.
void TFm_JxInetHelp::FillSelList(const QString& text) {
    cb_SelList->clear();
    core::LoadDictToCombo(cb_SelList, kPrnHelp, -1);
    cb_SelList->addItem(kAllEntry);
    // The combo is editable, so a text that is not among the items is still put into the edit box;
    // a name typed by hand survives the refill.
    cb_SelList->setCurrentText(text);
}

QString TFm_JxInetHelp::ServiceUrl() const {
    if (Is_JxNetUrl.isEmpty())
        return {};
    // The setting supplies only the host part: the scheme and the path are added here, so it must
    // contain neither.
    return QStringLiteral("http://") + Is_JxNetUrl + QStringLiteral("/bookip/getprninfo.php");
}

// Returns true after telling the operator, so callers only have to return.
bool TFm_JxInetHelp::HostMissing() {
    if (!Is_JxNetUrl.isEmpty())
        return false;
    ui::ShowMessage(QStringLiteral("没有设置网上帮助服务器地址（系统设置 TRANSSEL_JXNETURL），无法处理。"));
    Lbl_Msg->setText(QStringLiteral("没有设置网上帮助服务器地址"));
    return true;
}

// Returns false only when the request itself failed, and has then already shown the error. Refused
// or failed statements still return true and are found in total, which callers pass on from
// request to request.
bool TFm_JxInetHelp::RunRemoteStatements(const FormFields& fields, RemoteJob job, RemoteRunReport& total) {
    const PostResult answer = PostRequest(ServiceUrl(), fields, TimeoutMs);
    if (!answer.ok) {
        ui::ShowMessage(answer.error);
        return false;
    }
    // An empty answer counts as success with nothing to run, and total stays as it was.
    if (answer.text.isEmpty())
        return true;
    const RemoteRunReport report = RunRemoteAnswer(answer.text, job);
    total.run += report.run;
    total.refused += report.refused;
    total.failed += report.failed;
    total.refusedStatements << report.refusedStatements;
    // A later report without an error does not wipe an earlier one; of several errors the last is
    // kept.
    if (!report.error.isEmpty())
        total.error = report.error;
    return true;
}

// A complete run only sets the label to done. Otherwise the label gets the counts, and a message
// box adds the details if the service was reached.
void TFm_JxInetHelp::Finish(const QString& done, const RemoteRunReport& total, bool reached) {
    if (reached && total.complete()) {
        Lbl_Msg->setText(done);
        return;
    }
    // With 12 run, 1 refused and none failed, done "处理完毕" gives "处理完毕：执行12条，拒绝1条，失败0条". When the
    // service was not reached, "未能完成" takes its place and the counts cover what ran before the
    // break.
    QString text = QStringLiteral("%1：执行%2条，拒绝%3条，失败%4条")
                       .arg(reached ? done : QStringLiteral("未能完成"))
                       .arg(total.run)
                       .arg(total.refused)
                       .arg(total.failed);
    Lbl_Msg->setText(text);
    if (!total.refusedStatements.isEmpty()) {
        QStringList shown;
        // Keeps the message box readable: at most five statements, each cut to 80 characters plus
        // an ellipsis. The count above still includes all the refused ones.
        for (const QString& s : total.refusedStatements.mid(0, 5))
            shown << (s.size() > 80 ? s.left(80) + QStringLiteral("…") : s);
        text += QStringLiteral("\n不接受的语句（没有执行）：\n") + shown.join(u'\n');
    }
    if (!total.error.isEmpty())
        text += QStringLiteral("\n数据库错误：") + total.error;
    // When the service was not reached, RunRemoteStatements has already shown a box with the
    // reason, so a second one is left out.
    if (reached)
        ui::ShowMessage(text);
}

void TFm_JxInetHelp::Btn_InitClick() {
    if (HostMissing())
        return;
    Lbl_Msg->setText(QStringLiteral("开始处理..."));
    // Saved first, because FillSelList clears the combo and its text.
    const QString remembered = cb_SelList->currentText();
    // max() over no rows is NULL, which is sent below as "0"; with a highest key_id of 57 the
    // request carries "57".
    const QVariant maxId =
        core::MainDb().scalar(QStringLiteral("select max(key_id) max_id from wq_dict where name=:name"),
                              {{QStringLiteral("name"), kPrnHelp}});
    RemoteRunReport total;
    const bool reached =
        RunRemoteStatements({{QStringLiteral("op_type"), QStringLiteral("getcnamelist")},
                             {QStringLiteral("max_id"),
                              maxId.isNull() ? QStringLiteral("0") : QString::number(maxId.toLongLong())}},
                            RemoteJob::Catalogue, total);
    // Runs after the statements so that names they added to the dictionary appear, and runs even
    // when the request failed.
    FillSelList(remembered);
    Finish(QStringLiteral("初始化完毕"), total, reached);
}

void TFm_JxInetHelp::Btn_QueryClick() {
    // The type is tested first, so the missing host is reported only for a type that is handled
    // here.
    if (cb_QryType->currentText() != u"检查打印语句" || HostMissing())
        return;
    Lbl_Msg->setText(QStringLiteral("开始处理..."));
    QStringList names;
    if (cb_SelList->currentText() != kAllEntry)
        names << cb_SelList->currentText();
    else
        for (int i = 0; i + 1 < cb_SelList->count(); ++i)
            names << cb_SelList->itemText(i);
    RemoteRunReport total;
    bool reached = true;
    for (const QString& name : names) {
        Lbl_Msg->setText(name);
        // Only a failed request ends the loop; a name whose statements were refused or failed is
        // counted in total and the next name follows.
        if (!RunRemoteStatements(
                {{QStringLiteral("op_type"), QStringLiteral("getprndict")}, {QStringLiteral("cname"), name}},
                RemoteJob::Layout, total)) {
            reached = false;
            break; // the service is out of reach: the other names would fail the same way
        }
    }
    Finish(QStringLiteral("处理完毕"), total, reached);
}

bool TFm_JxInetHelp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        // Enter in the type box moves on to the layout list; from other widgets the key goes to
        // the base class.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == cb_QryType) {
            cb_SelList->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace admin
