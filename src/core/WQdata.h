#pragma once

#include "core/GridLayoutStore.h"
#include "db/Connection.h"
#include "db/Dataset.h"

#include <QObject>

namespace core {

// The data module: owns the main connection WQdb, named "WQbase", by which every dataset of
// every window binds to it, the connection to the auxiliary book catalogue and the datasets
// that several windows share. Nothing is opened here: start-up connects WQdb, the users open
// the datasets.
class TWQdata : public QObject {
    Q_OBJECT
public:
    explicit TWQdata(QObject* parent = nullptr);
    ~TWQdata() override;

    db::Connection WQdb{QStringLiteral("WQbase")};
    // The auxiliary book catalogue, program folder + "booklib/jxbooklib"; the book card connects it.
    db::Connection VaZazeLib{QStringLiteral("VaZazeLib")};

    db::Dataset TQ_Corp;        // the own-company partner row; its SQL is set by LoadSystemConfig
    db::Dataset TQ_BookSelList; // the books handed to the pick list

    // The grids' layouts live beside the connection they are stored on; installed for the grids
    // while this module exists.
    TGridLayoutStore GridLayouts;
};

// The one instance, created by start-up (and by test fixtures) before anything else.
extern TWQdata* WQdata;

// The main connection WQdb; throws db::DbError when no data module exists yet.
db::Connection& MainDb();

} // namespace core
