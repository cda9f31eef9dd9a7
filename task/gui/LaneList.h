#pragma once

#include "task/TaskMessages.h"

#include <QTreeWidget>

#include <vector>

namespace tavora::task {

// The files being converted side by side: one row per busy lane, its file's
// name and the part done, the earliest-started first. Shown in the progress
// window only while the task runs more than one lane.
class LaneList : public QTreeWidget {
    Q_OBJECT

public:
    explicit LaneList(QWidget* parent = nullptr);

    // Shows these rows, reusing the items so the list does not flicker.
    void SetRows(const std::vector<LaneRow>& rows);
    // The height that shows rows rows without a scroll bar.
    int HeightForRows(int rows) const;

    // The file name and the percentage text of each row, for the tests.
    QStringList RowTexts() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace tavora::task
