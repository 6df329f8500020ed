#pragma once
// Test-only: the window as assistive technology sees it. Controls are found by walking the
// accessibility tree down from a window, as a screen reader does, so a control it cannot reach
// or name is not found. Qt 6.4 leaves widgets of setCellWidget and setIndexWidget out of the
// tree: a page must not need them to be read.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "frame/language.h"

namespace vb::test {

// Whether a screen reader says `name` for `node`: its accessible name, or the name of a label
// it is labelled by (Qt 6.4 names a combo box on Linux by its value and tells its buddy label
// through that relation).
inline bool isNamed(QAccessibleInterface* node, const QString& name) {
    if (node->text(QAccessible::Name) == name) return true;
    for (const auto& [label, relation] : node->relations(QAccessible::Label))
        if (label->text(QAccessible::Name) == name) return true;
    return false;
}

// The shown objects of `role` named `name` in the tree under `root`.
inline std::vector<QAccessibleInterface*> accessibleNamed(QWidget* root, QAccessible::Role role,
                                                          const QString& name) {
    QApplication::processEvents();  // widgets added to a shown page show on the next turn
    std::vector<QAccessibleInterface*> found;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible) return;
        if (node->role() == role && isNamed(node, name)) found.push_back(node);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return found;
}

// The one shown widget of `role` named `name` under `root`; nullptr and a test failure unless
// there is exactly one.
inline QWidget* accessibleWidget(QWidget* root, QAccessible::Role role, const QString& name) {
    const std::vector<QAccessibleInterface*> found = accessibleNamed(root, role, name);
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " accessible objects of role 0x" << std::hex << role << " named \""
                      << name.toStdString() << '"';
        return nullptr;
    }
    return qobject_cast<QWidget*>(found.front()->object());
}

// Runs `action` (QAccessibleActionInterface::toggleAction(), pressAction(), …) on `widget`
// as assistive technology does; false when the widget does not offer it.
inline bool doAccessibleAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) return false;
    actions->doAction(action);
    return true;
}

// A control a page offers: its object name (nullptr: any), its role, and the message key
// of the name a screen reader says for it.
struct NamedControl {
    const char* object;
    QAccessible::Role role;
    const char* key;
};

// Expects each control exactly once under `root`, named in Afrikaans and again after a switch
// to English; the language is set back afterwards.
inline void expectNamedInBothLanguages(QWidget* root, Language& language,
                                       const std::vector<NamedControl>& controls) {
    const std::string before = language.lang();
    for (const char* lang : {"af", "en"}) {
        language.setLang(lang);
        for (const NamedControl& control : controls) {
            SCOPED_TRACE(std::string(control.key) + " in " + lang);
            QWidget* found = accessibleWidget(root, control.role, language.text(control.key));
            if (found && control.object) {
                EXPECT_EQ(found->objectName(), control.object);
            }
        }
    }
    language.setLang(before);
}

}  // namespace vb::test
