#pragma once

#include "db/Dataset.h"
#include "db/NumberRange.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QTableView;

namespace db {

// The cell editors of a grid, and the one way a typed value goes into the grid's model. A value the
// model refuses (setData throws or answers false, or a dataset event refuses the post) must not be
// told while the editor commits: a box opened there takes the focus from the editor, whose
// focus-out commits the same value again (a second refusal) and closes the editor under the view
// that is still closing it (a crash). So a refusal is caught here, the record is put back as it was
// (a line keeps a valid value, and no refused figure waits for the next post), the editor closes on
// the same cell for the correction, and the refusal is told once, after the commit and the key that
// started it are done. A message raised by any event while a cell commits (committing()) waits the
// same way.
class DatasetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Tells a refusal once the commit that raised it has ended; the program installs its prompts.
    // Without one the refusal is thrown from the event loop.
    using RefusalTeller = std::function<void(std::exception_ptr)>;
    static void setRefusalTeller(RefusalTeller teller);
    // True while a typed value is being written into a grid's model by one of these delegates.
    static bool committing();
    // Holds a telling (a refusal, a message an event raised) until the commit that raised it is over:
    // it runs from the event loop, or earlier through tellPendingNow.
    static void tellAfterCommit(std::function<void()> tell);
    // Runs now what waits to be told once a commit is over, in the order it was raised: a window about
    // to ask a question or to close tells it while it still stands, not inside the question's loop or
    // after it is gone. True when a typed value was refused since the last telling (whether or not the
    // refusal had anything to say). Does nothing while a commit is in progress.
    static bool tellPendingNow();
    // The value typed into the view's open cell editor is written as Enter writes it, through the view's
    // delegate (its checks, its refusal), and the editor closes on its cell. False when it was refused;
    // the refusal then waits to be told (tellPendingNow). True when the view has no open editor.
    static bool commitOpenEditor(QAbstractItemView* view);

    // A whole-number field with a range (DatasetModel::setFieldRange) is typed into a text editor:
    // Qt's spin box would keep only the digits a 32-bit value holds (nine of a scanned code), and the
    // refusal must name all that was typed. Other fields get Qt's editors.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Writes through writeModelData; a refusal is handled as said above.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const final;

protected:
    // What a delegate with an editor of its own writes into the model (by default what Qt's would):
    // the model's answer, false when it refused the value.
    virtual bool writeModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;
    // Enter, Tab and Backtab commit at once and move on only from a value the model took; a refused
    // one keeps its cell current. Esc drops the figure typed and closes the editor on the cell's value,
    // the window staying (a figure left in an open editor is written by the window that closes or asks:
    // commitOpenEditor).
    bool eventFilter(QObject* object, QEvent* event) override;
    // Emits commitData for the editor; false when the model refused the value (the refusal is told
    // once the event loop runs).
    bool commit(QWidget* editor);

private:
    void tellLater(std::exception_ptr refusal) const;

    mutable bool refused_ = false; // the last commit was refused
    // The editor whose value Enter has just written, closing once that Enter has been handled: its
    // focus-out meanwhile closes it without writing (and telling) the same value again.
    QPointer<QWidget> entered_;
};

// Shows a Dataset in a grid: one column per field (or per field of a chosen list), one row per
// visible record. It follows the dataset as rows are appended, deleted, edited or reloaded, and
// an edited cell goes into the record and is posted at once. How values read as text is the
// dataset's business (Dataset::setDisplayFormatter), so every grid on a dataset shows the same.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return dataset_; }

    // The fields shown, in this order; an empty list shows every field. Names the open dataset
    // lacks are left out, so one column list can serve queries that differ a little.
    void setVisibleFields(const QStringList& fields);
    // The column title of a field (its name when none is set).
    void setCaption(const QString& field, const QString& caption);
    // The horizontal alignment of a field's cells; without one numbers align right, the rest left.
    void setAlignment(const QString& field, Qt::Alignment alignment);
    Qt::Alignment alignment(int column) const; // horizontal part only
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    // What the clerk may type into the field's cells, beyond what its column holds; a value outside
    // it is refused with the one typed-number message naming the column's caption, and the record
    // keeps what it held.
    void setFieldRange(const QString& field, const NumberRange& range) { ranges_[field.toUpper()] = range; }
    // The range set for the field shown in the column; none when it has none.
    std::optional<NumberRange> columnRange(int column) const;

    int fieldOfColumn(int column) const;           // -1 when there is no such column
    int columnOfField(const QString& field) const; // -1 when the field is not shown

    // Shows the model in the view and keeps the view's current row and the dataset's current
    // record together: clicking a row scrolls the dataset, scrolling the dataset moves the view.
    // A view with Qt's plain delegate gets a DatasetDelegate; any other delegate stays.
    void bindView(QTableView* view);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    // keepWhileClosed: a closed dataset keeps its columns (titles only, no rows), so a grid's
    // column order, widths and hidden columns survive the close and reopen of its query.
    void rebuildColumns(bool keepWhileClosed = false);
    void showCurrentInView();
    void moveViewToCurrent();
    void viewCurrentRowChanged(const QModelIndex& current);

    QPointer<Dataset> dataset_;
    QStringList visibleFields_;
    QHash<QString, QString> captions_;         // upper-case field name -> caption
    QHash<QString, Qt::Alignment> alignments_; // upper-case field name -> horizontal alignment
    QHash<QString, NumberRange> ranges_;       // upper-case field name -> what may be typed
    std::vector<int> columns_;                 // field index of each column
    QStringList columnNames_;                  // field name of each column, kept while closed
    bool readOnly_ = false;
    QPointer<QTableView> view_;
    bool datasetChanging_ = false; // rows move under the view: its own current-row moves are not the user's
    bool movePending_ = false;     // a shown view follows the current record once the event loop runs
};

} // namespace db
