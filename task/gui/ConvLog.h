#pragma once

#include "task/gui/LogColours.h"

#include <QAbstractTableModel>
#include <QTreeView>

#include <string>
#include <vector>

namespace tavora::task {

// The rows of the conversion log: number, time stamp, text and level, with the
// level's text colour and the row's band as colour roles.
class ConvLogModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { COL_BLANK = 0, COL_NUMBER = 1, COL_TIME = 2, COL_TEXT = 3, COLUMN_COUNT = 4 };
    // The row's level (LOG_INFO, LOG_ERROR) under this role of column 0.
    static constexpr int kLevelRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Append(QString number, QString time, QString text, int level);
    void Clear();
    void SetColours(const LogColours& colours);

private:
    struct Row {
        QString number;
        QString time;
        QString text;
        int16_t level;
    };
    std::vector<Row> rows_;
    LogColours colours_;
};

// The log list of the progress window: one numbered, time-stamped line per event,
// information in blue and errors in red on alternating bands (dark counterparts
// on a dark palette). A text that does not fit its cell shows as its tooltip.
class CConvLog : public QTreeView {
    Q_OBJECT

public:
    explicit CConvLog(QWidget* parent = nullptr);

    // Styles and the four columns: "", "#", "Time", "Description".
    void Prepare();
    // Appends a line numbered by the process-wide count and stamped with the local
    // time, and scrolls it fully into view.
    void AddLogLine(const std::string& text, int level);
    // Removes every line; the numbering goes on.
    void ClearLog();
    // Sizes the description column to its widest text.
    void FitDescription();

    ConvLogModel* LogModel() const { return model_; }
    int LineCount() const { return model_->rowCount(); }
    // The current line as one text, number, time and description, as the
    // command line prints it; empty with no current line.
    QString CurrentLineText() const;

protected:
    // Ctrl+C copies the current line whole; the view's own copy would take its
    // blank first cell.
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int TextWidth(const QString& text) const;

    ConvLogModel* model_;
    int widestText_ = 0;
};

} // namespace tavora::task
