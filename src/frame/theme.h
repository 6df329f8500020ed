#pragma once
// The colour theme: light or dark, the colours that carry meaning on every page, and one
// application style sheet (resources/theme.qss) filled with them. The stored choice
// (vangbord.theme) wins; without one every start follows the system's preference again.

#include <QColor>
#include <QObject>
#include <QVariant>

#include "sync/profile.h"

class QWidget;

namespace vb {

inline constexpr const char* kThemeKey = "vangbord.theme";

enum class ThemeName { light, dark };

struct ThemeColours {
    QColor window;  // window background
    QColor card;    // cards and inputs
    QColor text;
    QColor muted;  // hints, secondary lines, inactive links
    QColor border;
    QColor accent;      // primary buttons, brand, active segment, links
    QColor onAccent;    // text on the accent
    QColor softAccent;  // badges, filler rows
    QColor danger;      // error texts, delete buttons, invalid numbers
    QColor warningText;
    QColor warningBackground;
    QColor warningBorder;
};
const ThemeColours& themeColours(ThemeName theme);

// The operating system's colour-scheme preference as the platform reports it before the
// program sets its own palette; light when it cannot be told.
bool systemPrefersDark();

class Theme : public QObject {
    Q_OBJECT
  public:
    // The stored theme when it is exactly "light" or "dark", else the system preference.
    Theme(Settings& settings, bool systemPrefersDark, QObject* parent = nullptr);

    ThemeName current() const { return current_; }
    const ThemeColours& colours() const { return themeColours(current_); }
    // The user's pick: stored, applied to the whole program at once.
    void set(ThemeName theme);
    // Puts palette, font and style sheet of the current theme on the application.
    void apply() const;

  Q_SIGNALS:
    void changed();

  private:
    Settings& settings_;
    ThemeName current_;
};

// Sets a style property that theme.qss selects on (card, muted, primary, invalid, …) and
// redraws the widget with it.
void setStyleRole(QWidget* widget, const char* role, const QVariant& value = true);

}  // namespace vb
