#pragma once

#include "controls/DialogTemplateDlg.h"
#include "controls/Homepage.h"

#include <string>

class QCloseEvent;

namespace tavora::controls {

class CHyperLink;

// The About box: the product's name, icon and homepage link. Its Close command is
// greyed; OK, Enter and Escape close it.
class CAboutDlg : public CTemplateDlg {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 100;
    static constexpr int kLinkId = 1141;
    static constexpr int kIconId = 1142;          // code-made: the template's icon has no id
    static constexpr int kNameId = 1143;          // likewise the product name
    static constexpr int kHomepageLabelId = 1144; // and the link's label

    explicit CAboutDlg(QWidget* parent = nullptr, std::string homepage = HomepageAddress());

    CHyperLink* Link() const;
    const std::string& Homepage() const { return homepage_; }

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::string homepage_;
};

} // namespace tavora::controls
