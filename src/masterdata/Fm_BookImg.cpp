/*
 * Shows pictures from disk or the stored cover of a book, and saves a chosen picture file as the
 * cover of the search's current book. The folder tree sets the folder of the file list, and a file
 * picked there is loaded into image_. ApplyOptions derives the view from image_, so the four
 * combos change what is seen and not what is saved. The book comes from the search form, whose
 * list and selection this window shares. ShowBookImgWindow keeps one window per search in use and
 * tracks it through the global Fm_BookImg.
 */
#include "masterdata/Fm_BookImg.h"

#include "core/Openers.h"
#include "db/DbError.h"
#include "masterdata/BookCover.h"
#include "masterdata/BooksFindForm.h"
#include "masterdata/BooksForm.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

namespace masterdata {

// The window deletes itself on closing, and a QPointer then turns null by itself.
// ShowBookImgWindow relies on this to tell whether a window exists.
QPointer<TFm_BookImg> Fm_BookImg;

namespace {

// Entry 0 is the setting in force at the start. ApplyOptions works by index, so the order of the
// items matters and not their wording.
QComboBox* Options(QWidget* parent, const QString& name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

// Every picture format this program can read, as file masks.
QStringList PictureMasks() {
    // A format reported as "png" becomes the mask "*.png". The list follows the image plugins
    // present at run time.
    QStringList masks;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        masks << QStringLiteral("*.") + QString::fromLatin1(f);
    return masks;
}

} // namespace

// BooksFind may be null: the grid then stays without a model, and currentBook reports that no book
// is chosen.
TFm_BookImg::TFm_BookImg(TBooksFindForm* BooksFind, QWidget* parent)
    : QWidget(parent), booksFind_(BooksFind) {
    setObjectName(QStringLiteral("Fm_BookImg"));
    setWindowTitle(QStringLiteral("图片处理"));
    setAttribute(Qt::WA_DeleteOnClose);

    dirs_ = new QFileSystemModel(this);
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirs_->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(dirs_);
    // Keeps column 0, the folder name, and hides the other columns of the file system model.
    for (int c = 1; c < dirs_->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->header()->hide();

    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::Files);
    files_->setNameFilters(PictureMasks());
    // Files that do not match the masks are hidden; by default the model would show them greyed
    // out.
    files_->setNameFilterDisables(false);
    FileListBox1 = new QListView(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setModel(files_);

    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(DirectoryListBox1);
    left->addWidget(FileListBox1);

    // The position gives the divisor as a power of two, so a new entry has to continue the series
    // 1, 2, 4, 8.
    Scale =
        Options(this, QStringLiteral("Scale"),
                {QStringLiteral("1:1"), QStringLiteral("1:2"), QStringLiteral("1:4"), QStringLiteral("1:8")});
    PixelFormat =
        Options(this, QStringLiteral("PixelFormat"), {QStringLiteral("24 bit"), QStringLiteral("8 bit")});
    ColorSpace =
        Options(this, QStringLiteral("ColorSpace"), {QStringLiteral("RGB"), QStringLiteral("Grayscale")});
    Performance =
        Options(this, QStringLiteral("Performance"), {QStringLiteral("Quality"), QStringLiteral("Speed")});
    auto* options = new QHBoxLayout;
    for (QComboBox* c : {Scale, PixelFormat, ColorSpace, Performance}) {
        options->addWidget(c);
        ui::connectGuarded(c, &QComboBox::currentIndexChanged, this, [this] { ApplyOptions(); });
    }
    options->addStretch();

    // Created without a parent because setWidget below hands it to the scroll area, which owns it
    // from then on.
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setWidget(Image1);
    // The label keeps the size of its picture, so a large one gets scroll bars. showImage must
    // therefore resize the label itself.
    ScrollBox1->setWidgetResizable(false);

    DBG_img = new QTableView(this);
    DBG_img->setObjectName(QStringLiteral("DBG_img"));
    DBG_img->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG_img->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG_img->verticalHeader()->hide();
    DBG_img->horizontalHeader()->setStretchLastSection(true);
    DBG_img->setMaximumWidth(220);
    if (booksFind_) {
        // The search's own list and current row: moving here moves the search, and back.
        DBG_img->setModel(&booksFind_->TQ_BooksFind);
        // Has to come after setModel, which gives the view a new selection model of its own. The
        // shared one must belong to the same model as this grid.
        DBG_img->setSelectionModel(booksFind_->DBGrid1()->selectionModel());
        showNamesOnly();
        ui::connectGuarded(&booksFind_->TQ_BooksFind, &QAbstractItemModel::modelReset, this,
                           &TFm_BookImg::showNamesOnly);
        // Without its search the window has no books to work on.
        ui::connectGuarded(booksFind_.data(), &QObject::destroyed, this, [this] {
            // Inside the MDI area the window sits in a subwindow frame, so the frame is closed;
            // otherwise the window closes itself.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
                sub->close();
            else
                close();
        });
    }

    Btn_Save = new QPushButton(QStringLiteral("&S保存"), this);
    Btn_Save->setObjectName(QStringLiteral("Btn_Save"));
    Btn_Display = new QPushButton(QStringLiteral("&D显示"), this);
    Btn_Display->setObjectName(QStringLiteral("Btn_Display"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(DBG_img, 1);
    buttons->addWidget(Btn_Save);
    buttons->addWidget(Btn_Display);

    auto* middle = new QVBoxLayout;
    middle->addLayout(options);
    middle->addWidget(ScrollBox1, 1);
    auto* root = new QHBoxLayout(this);
    root->addWidget(left, 1);
    root->addLayout(middle, 3);
    root->addLayout(buttons, 1);

    ui::connectGuarded(DirectoryListBox1, &QTreeView::clicked, this,
                       [this](const QModelIndex& i) { SetDirectory(dirs_->filePath(i)); });
    ui::connectGuarded(FileListBox1, &QListView::clicked, this,
                       [this](const QModelIndex& i) { FileListBox1Click(files_->filePath(i)); });
    ui::connectGuarded(Btn_Save, &QPushButton::clicked, this, &TFm_BookImg::Btn_SaveClick);
    ui::connectGuarded(Btn_Display, &QPushButton::clicked, this, &TFm_BookImg::Btn_DisplayClick);
    // Reaches only the children that exist at this moment, so it must stay after the creation of
    // all widgets. Escape then works wherever the focus is.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    SetDirectory(QDir::homePath());
    Fm_BookImg = this;
}

// Moves the tree and the file list to the same folder. The chosen file is forgotten, so
// Btn_SaveClick cannot store one from the folder just left; the picture on view stays.
void TFm_BookImg::SetDirectory(const QString& Path) {
    DirectoryListBox1->setCurrentIndex(dirs_->index(Path));
    FileListBox1->setRootIndex(files_->setRootPath(Path));
    fileName_.clear();
}

// The path is kept even if the file cannot be read as a picture; whether it can serve as a cover
// is decided when saving.
void TFm_BookImg::FileListBox1Click(const QString& Path) {
    fileName_ = Path;
    QImageReader reader(Path);
    QImage image;
    // A file that holds no picture empties the view.
    if (!reader.read(&image))
        image = QImage();
    image_ = image;
    ApplyOptions();
}

// Starts from image_ each time and never from the picture on view, so changes do not add up: going
// from 1:8 back to 1:1 restores full detail.
void TFm_BookImg::ApplyOptions() {
    QImage image = image_;
    if (!image.isNull()) {
        if (ColorSpace->currentIndex() == 1)
            image = image.convertToFormat(QImage::Format_Grayscale8);
        if (PixelFormat->currentIndex() == 1)
            image = image.convertToFormat(QImage::Format_Indexed8);
        // Index 3 gives 1 << 3 = 8, so a picture of 1000 by 600 is shown at 125 by 75. The lower
        // bound of 1 matters for narrow pictures: a width of 5 divided by 8 is 0, which would
        // leave nothing to show.
        const int divisor = 1 << Scale->currentIndex();
        if (divisor > 1)
            image = image.scaled(std::max(1, image.width() / divisor), std::max(1, image.height() / divisor),
                                 Qt::KeepAspectRatio,
                                 Performance->currentIndex() == 0 ? Qt::SmoothTransformation
                                                                  : Qt::FastTransformation);
    }
    showImage(image);
}

void TFm_BookImg::showImage(const QImage& image) {
    shown_ = image;
    if (image.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(image));
    // Needed because the scroll area does not resize its widget; without it the label would keep
    // the size of the previous picture.
    Image1->adjustSize();
}

// Runs again after each reset of the search's model, since a new result can bring other columns.
// It uses booksFind_ unchecked, so it may be called only with a search present.
void TFm_BookImg::showNamesOnly() {
    const db::ResultList& list = booksFind_->TQ_BooksFind;
    const int name = list.fieldIndex(QStringLiteral("name"));
    for (int f = 0; f < list.fieldCount(); ++f)
        DBG_img->setColumnHidden(f, f != name);
}

bool TFm_BookImg::currentBook(QString& storeNo, int& bookId) const {
    // The search may be gone, its row not open or the row empty. In these cases the result is
    // false and the output arguments keep their old values.
    if (!booksFind_ || !booksFind_->TQ_BookRow.isOpen() || booksFind_->TQ_BookRow.isEmpty())
        return false;
    storeNo = booksFind_->TQ_BookRow.asString(QStringLiteral("store_no")).trimmed();
    bookId = booksFind_->TQ_BookRow.asInteger(QStringLiteral("id"));
    return true;
}

// Needs a chosen file and a current book, in that order, and writes only when both are there.
void TFm_BookImg::Btn_SaveClick() {
    if (fileName_.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请选择图片文件"));
        return;
    }
    QString storeNo;
    int bookId = 0;
    if (!currentBook(storeNo, bookId)) {
        ui::ShowMessage(QStringLiteral("请选择书目"));
        return;
    }
    QByteArray bytes;
    try {
        // The cover is made from the file and not from image_, so scale and colour settings do not
        // affect it. An invalid_argument is shown to the user by its text; other errors leave this
        // method.
        bytes = CoverBytesFromFile(fileName_);
    } catch (const std::invalid_argument& e) {
        ui::ShowMessage(QString::fromStdString(e.what()));
        return;
    }
    ui::WaitCursor wait;
    SaveBookCover(storeNo, bookId, bytes);
}

void TFm_BookImg::Btn_DisplayClick() {
    QString storeNo;
    int bookId = 0;
    if (!currentBook(storeNo, bookId)) {
        ui::ShowMessage(QStringLiteral("请选择书目"));
        return;
    }
    // Without a stored cover, or with data that cannot be decoded, the image stays null and the
    // view is emptied. The chosen file is left as it is, so a later save still uses it.
    QImage image;
    image.loadFromData(LoadBookCover(storeNo, bookId));
    image_ = image;
    ApplyOptions();
}

bool TFm_BookImg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // With its list open, a combo gets the Escape itself, which closes the list and not
            // the whole window.
            if (auto* c = qobject_cast<QComboBox*>(watched); c && c->view()->isVisible())
                return false;
            close();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == FileListBox1) {
            // Makes Enter equal to a click on the current file. With no current entry the path is
            // empty, so the view is cleared and Btn_SaveClick asks for a file.
            FileListBox1Click(files_->filePath(FileListBox1->currentIndex()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the existing window to the front if it belongs to the same search; otherwise closes it
// and opens a new one. The constructor points Fm_BookImg at the new window, so the old one may be
// deleted later without clearing the pointer.
void ShowBookImgWindow(TBooksFindForm* BooksFind) {
    if (Fm_BookImg) {
        // The window belongs to one search's list; another search gets a window of its own.
        if (Fm_BookImg->property("booksFind").value<QObject*>() != BooksFind) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(Fm_BookImg->parentWidget()))
                sub->close();
            else
                Fm_BookImg->close();
        } else {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(Fm_BookImg->parentWidget()))
                sub->mdiArea()->setActiveSubWindow(sub);
            Fm_BookImg->activateWindow();
            return;
        }
    }
    auto* window = new TFm_BookImg(BooksFind);
    // This property is what the check above compares on the next call. Without it the window would
    // not be recognised as belonging to its search and would be rebuilt each time.
    window->setProperty("booksFind", QVariant::fromValue(static_cast<QObject*>(BooksFind)));
    core::showChildWindow(window);
}

} // namespace masterdata
