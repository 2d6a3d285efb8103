// One tab of a BTabView: a label and the view shown while the tab is selected. Without a label
// of its own, the tab shows its view's name. The tab owns its view while the view is not shown;
// a shown view belongs to the tab view's tree. Used under the tab view's window lock.
#pragma once

#include <string>

#include "SupportDefs.h"

class BTabView;
class BView;

class BTab {
public:
    explicit BTab(BView* contents = nullptr);
    // Deletes the view unless it is in a view tree.
    virtual ~BTab();
    BTab(const BTab&) = delete;
    BTab& operator=(const BTab&) = delete;

    // The tab's own label, or its view's name, or "".
    const char* Label() const;
    // Null goes back to the view's name.
    virtual void SetLabel(const char* label);
    bool IsSelected() const;
    BView* View() const;
    // Deletes the former view unless it is in a view tree. Not for a selected tab.
    virtual void SetView(BView* view);

private:
    friend class BTabView;

    std::string fLabel;
    bool fHasLabel = false;
    BView* fView = nullptr;
    BTabView* fTabView = nullptr;
    bool fSelected = false;
};
