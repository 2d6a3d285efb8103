/*
 * Disables itself through the base class, since its own SetEnabled ignores calls.
 */
#include "BSeparatorItem.h"

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr) { BMenuItem::SetEnabled(false); }

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool) {}
