/*
 * Shows a launch window with a column of buttons on the left and one visible panel of action
 * buttons beside it. The constructor asks actionByName for the actions, builds four panels from
 * them and wires the left buttons to ShowPanel, except the last, which triggers the quit action.
 * The panel buttons work through the actions they are given, so no launch logic is kept here. The
 * global FM_QuickRunDisp is set at the end of construction and cleared by the destructor. The two
 * mouse handlers share dragOffset_ to move the window by its body.
 */
#include "app/FM_QuickRunDisp.h"

#include "ui/GuardedConnect.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

TFM_QuickRunDisp* FM_QuickRunDisp = nullptr;

TFM_QuickRunDisp::TFM_QuickRunDisp(const QString& mainCaption,
                                   const std::function<QAction*(const QString&)>& actionByName,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FM_QuickRunDisp"));
    setWindowTitle(QStringLiteral("快捷窗口"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A child widget does not paint its own window colour by default; without this the palette set
    // below would have no visible effect.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0)); // sky blue
    setPalette(pal);

    Label1 = new QLabel(mainCaption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = Label1->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    auto* credit = new QLabel(QStringLiteral("Corvex软件 出品"), this);

    auto makeLeft = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    Btn_Left1 = makeLeft(QStringLiteral("Btn_Left1"), QStringLiteral("进销管理"));
    Btn_Left2 = makeLeft(QStringLiteral("Btn_Left2"), QStringLiteral("基本资料"));
    Btn_Left3 = makeLeft(QStringLiteral("Btn_Left3"), QStringLiteral("订退转分"));
    Btn_Left4 = makeLeft(QStringLiteral("Btn_Left4"), QStringLiteral("统计分析"));
    Btn_Left5 = makeLeft(QStringLiteral("Btn_Left5"), QStringLiteral("退出系统"));

    // The panel numbers do not follow the buttons: Btn_Left1 shows Panel3, Btn_Left2 Panel2,
    // Btn_Left3 Panel1 and Btn_Left4 Panel4. Check the connections below before moving an action
    // from one list to another.
    Panel3 =
        makePanel(QStringLiteral("Panel3"),
                  {QStringLiteral("Act_Libup"), QStringLiteral("Act_In"), QStringLiteral("Act_QryOrder"),
                   QStringLiteral("Act_Sale"), QStringLiteral("Act_Sell"), QStringLiteral("Act_QryHist")},
                  actionByName);
    Panel2 = makePanel(QStringLiteral("Panel2"),
                       {QStringLiteral("Act_BookInfo"), QStringLiteral("Act_Client"),
                        QStringLiteral("Act_Provider"), QStringLiteral("Act_QryBook"),
                        QStringLiteral("Act_QryClient"), QStringLiteral("Act_Member")},
                       actionByName);
    Panel1 =
        makePanel(QStringLiteral("Panel1"),
                  {QStringLiteral("Act_OrderIn"), QStringLiteral("Act_OrderOut"),
                   QStringLiteral("Act_Convert"), QStringLiteral("Act_InBack"), QStringLiteral("Act_ChgLib"),
                   QStringLiteral("Act_Dist"), QStringLiteral("Act_OutBack")},
                  actionByName);
    Panel4 = makePanel(QStringLiteral("Panel4"),
                       {QStringLiteral("Act_Account"), QStringLiteral("Act_AnyClient"),
                        QStringLiteral("Act_AnyClass"), QStringLiteral("Act_Check"),
                        QStringLiteral("Act_AnyBook")},
                       actionByName);

    ui::connectGuarded(Btn_Left1, &QPushButton::clicked, this, [this] { ShowPanel(Panel3); });
    ui::connectGuarded(Btn_Left2, &QPushButton::clicked, this, [this] { ShowPanel(Panel2); });
    ui::connectGuarded(Btn_Left3, &QPushButton::clicked, this, [this] { ShowPanel(Panel1); });
    ui::connectGuarded(Btn_Left4, &QPushButton::clicked, this, [this] { ShowPanel(Panel4); });
    // If there is no such action the button is left unconnected and a click does nothing.
    if (QAction* quit = actionByName(QStringLiteral("Act_Quit")))
        ui::connectGuarded(Btn_Left5, &QPushButton::clicked, quit, &QAction::trigger);

    auto* left = new QVBoxLayout;
    for (QPushButton* b : {Btn_Left1, Btn_Left2, Btn_Left3, Btn_Left4, Btn_Left5})
        left->addWidget(b);
    left->addStretch();
    auto* panels = new QVBoxLayout;
    // The four panels share one column. A hidden widget takes no room in a layout, so the visible
    // panel sits at the top whichever it is.
    for (QWidget* p : {Panel1, Panel2, Panel3, Panel4})
        panels->addWidget(p);
    panels->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(panels, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addLayout(body, 1);
    layout->addWidget(credit, 0, Qt::AlignRight);

    // Stock and sales are what a counter needs first.
    ShowPanel(Panel3);
    // Set last, so the pointer is not published before the window is complete.
    FM_QuickRunDisp = this;
}

TFM_QuickRunDisp::~TFM_QuickRunDisp() {
    // The test matters when a second window has been created meanwhile: the older one must not
    // clear a pointer that now belongs to the newer.
    if (FM_QuickRunDisp == this)
        FM_QuickRunDisp = nullptr;
}

QWidget* TFM_QuickRunDisp::makePanel(const QString& name, const QStringList& actions,
                                     const std::function<QAction*(const QString&)>& actionByName) {
    auto* panel = new QWidget(this);
    panel->setObjectName(name);
    auto* grid = new QGridLayout(panel);
    int i = 0;
    for (const QString& actionName : actions) {
        auto* button = new QToolButton(panel);
        button->setObjectName(name + QStringLiteral("_") + actionName);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumSize(96, 48);
        // The default action gives the button its text and enabled state and runs when it is
        // clicked. Where the lookup returns nullptr, a blank button keeps its place in the grid.
        if (QAction* action = actionByName(actionName))
            button->setDefaultAction(action);
        // Fills rows of three: the fifth button has i = 4 and goes to row 1, column 1. The seven
        // actions of Panel1 need a third row holding one button.
        grid->addWidget(button, i / 3, i % 3);
        ++i;
    }
    return panel;
}

void TFM_QuickRunDisp::ShowPanel(QWidget* panel) {
    // Hides the others in the same pass, so exactly one panel is visible as long as the argument
    // is one of these four.
    for (QWidget* p : {Panel1, Panel2, Panel3, Panel4})
        p->setVisible(p == panel);
}

// With no title bar, the body is the handle: a press and drag anywhere moves the child window.
void TFM_QuickRunDisp::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QWidget* frame = parentWidget() ? parentWidget() : this;
        // Keeps the distance from the frame's corner to the pointer. A frame at (100, 80) pressed
        // at (130, 90) gives (30, 10), and a move to (150, 100) then puts it at (120, 90). The
        // position is relative to the parent and the pointer to the screen, but that constant
        // difference cancels out in mouseMoveEvent.
        dragOffset_ = event->globalPosition().toPoint() - frame->pos();
    }
    QWidget::mousePressEvent(event);
}

void TFM_QuickRunDisp::mouseMoveEvent(QMouseEvent* event) {
    // For a move event button() reports no button, so the held ones must be read from buttons().
    if (event->buttons() & Qt::LeftButton) {
        QWidget* frame = parentWidget() ? parentWidget() : this;
        frame->move(event->globalPosition().toPoint() - dragOffset_);
    }
    QWidget::mouseMoveEvent(event);
}

} // namespace app
