#pragma once

#include <QStringList>
#include <QTime>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QWidget;

// The criteria pickers the stock query, the order query and the trading history set up alike.
namespace stock {

// How a typed text is matched, in the order the stock and order queries list the modes.
QStringList TextMatchModes();

// The publishers named in the catalogue, nothing chosen.
void FillPublishers(QComboBox* list);

// 分店/分部: with more than one store the stores go into list, the current one chosen, and tick
// starts ticked; with a single store tick and list are hidden.
void SetUpStorePicker(QCheckBox* tick, QComboBox* list);

// 仓库: the current store's warehouses go into list, the current one chosen; with a single
// warehouse tick and list are hidden.
void SetUpWarehousePicker(QWidget* tick, QComboBox* list);

// A picker that stands for a time of day (the day's start or end) keeps it when the operator
// picks another date.
void KeepTimeOfDay(QDateTimeEdit* edit, QTime time);

} // namespace stock
