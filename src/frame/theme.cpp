/*
 * Holds the two fixed colour sets and turns the current one into the application's palette, font
 * and style sheet. Theme reads the stored choice once when it is made. set() stores each pick and,
 * only when the pick differs, applies it and emits changed(). The sheet is the theme.qss resource
 * with each @name@ placeholder replaced by a colour. setStyleRole() sets the properties the sheet
 * selects on, and restyles only widgets that are already polished.
 */
#include "frame/theme.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QWidget>

namespace vb {
namespace {

// Values go to ThemeColours' fields in declaration order: window, card, text, muted, border,
// accent, onAccent, softAccent, danger, then the three warning colours.
const ThemeColours kLight{
    QColor("#f4f6f5"), QColor("#ffffff"), QColor("#17201c"), QColor("#6b7672"),
    QColor("#dde3e0"), QColor("#1f6f4a"), QColor("#ffffff"), QColor("#e3f1ea"),
    QColor("#b3261e"), QColor("#6b4e00"), QColor("#fff4d6"), QColor("#f0d78a"),
};
const ThemeColours kDark{
    QColor("#141917"), QColor("#1d2421"), QColor("#e8eeeb"), QColor("#93a09a"),
    QColor("#2f3935"), QColor("#4fb784"), QColor("#141917"), QColor("#23382e"),
    QColor("#f2877f"), QColor("#f3dd9a"), QColor("#3a3218"), QColor("#5d5125"),
};

// Style sheets cannot fade a widget, so disabled controls get their colours mixed half way
// into the background they stand on.
QColor halfWay(const QColor& colour, const QColor& background) {
    // Each channel is averaged with integer division, so 255 and 0 give 127; alpha is not mixed,
    // and the result is opaque.
    return QColor((colour.red() + background.red()) / 2, (colour.green() + background.green()) / 2,
                  (colour.blue() + background.blue()) / 2);
}

QPalette paletteOf(const ThemeColours& c) {
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    // Base and Button take the card colour, so inputs and buttons match the cards they sit on.
    p.setColor(QPalette::Base, c.card);
    p.setColor(QPalette::AlternateBase, c.window);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.card);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::ToolTipBase, c.card);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, c.muted);
    p.setColor(QPalette::Highlight, c.accent);
    p.setColor(QPalette::HighlightedText, c.onAccent);
    p.setColor(QPalette::Link, c.accent);
    p.setColor(QPalette::Mid, c.border);
    // Only these three text roles get a disabled colour, mixed into the window background.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, halfWay(c.text, c.window));
    return p;
}

QString styleSheetOf(ThemeName theme) {
    const ThemeColours& c = themeColours(theme);
    QFile file(QStringLiteral(":/vangbord/theme.qss"));
    file.open(QIODevice::ReadOnly);
    QString sheet = QString::fromUtf8(file.readAll());
    const std::pair<const char*, QColor> values[] = {
        {"@window@", c.window},
        {"@card@", c.card},
        {"@text@", c.text},
        {"@muted@", c.muted},
        {"@border@", c.border},
        {"@accent@", c.accent},
        {"@onAccent@", c.onAccent},
        {"@softAccent@", c.softAccent},
        {"@danger@", c.danger},
        {"@warningText@", c.warningText},
        {"@warningBackground@", c.warningBackground},
        {"@warningBorder@", c.warningBorder},
        {"@disabledText@", halfWay(c.text, c.card)},
        {"@disabledAccent@", halfWay(c.accent, c.window)},
        {"@disabledOnAccent@", halfWay(c.onAccent, halfWay(c.accent, c.window))},
    };
    // Every occurrence is replaced with the colour's #rrggbb name.
    for (const auto& [name, colour] : values) sheet.replace(QLatin1String(name), colour.name());
    // Images cannot take a colour from the sheet: each theme has its own (drawn at three times
    // the size, so they stay sharp on high-density screens).
    sheet.replace(QLatin1String("@downArrow@"), theme == ThemeName::dark
                                                    ? QStringLiteral("down-arrow-dark.png")
                                                    : QStringLiteral("down-arrow-light.png"));
    return sheet;
}

QFont bodyFont() {
    QFont font;
    // The first family found on the system is used; the size is set in pixels rather than points.
    font.setFamilies({"Inter", "Segoe UI", "Avenir", "Helvetica", "Arial"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    return font;
}

}  // namespace

const ThemeColours& themeColours(ThemeName theme) {
    // Any value other than dark gives the light set.
    return theme == ThemeName::dark ? kDark : kLight;
}

bool systemPrefersDark() {
#ifdef Q_OS_WIN
    QSettings personalize(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        QSettings::NativeFormat);
    // On Windows the registry value decides when present: 0 means apps use the dark theme.
    if (personalize.contains("AppsUseLightTheme")) return personalize.value("AppsUseLightTheme").toInt() == 0;
#endif
    const QPalette system = QGuiApplication::palette();
    // Dark when the window background is darker than its text, for example lightness 30 against
    // 220.
    return system.color(QPalette::Window).lightness() < system.color(QPalette::WindowText).lightness();
}

Theme::Theme(Settings& settings, bool systemPrefersDark, QObject* parent)
    : QObject(parent), settings_(settings) {
    // Any other stored value, or none, falls back to the system preference and is not written
    // back, so the next start follows the system again.
    const QString stored = settings.value(kThemeKey).toString();
    if (stored == "light")
        current_ = ThemeName::light;
    else if (stored == "dark")
        current_ = ThemeName::dark;
    else
        current_ = systemPrefersDark ? ThemeName::dark : ThemeName::light;
}

void Theme::set(ThemeName theme) {
    // Stored even when unchanged, so picking the theme already shown pins it against later system
    // changes.
    settings_.setValue(kThemeKey, theme == ThemeName::dark ? "dark" : "light");
    if (theme == current_) return;
    current_ = theme;
    apply();
    Q_EMIT changed();
}

void Theme::apply() const {
    // Font, palette and style sheet are all set on the application, so every widget follows.
    QApplication::setFont(bodyFont());
    QApplication::setPalette(paletteOf(colours()));
    qApp->setStyleSheet(styleSheetOf(current_));
}

void setStyleRole(QWidget* widget, const char* role, const QVariant& value) {
    // The same value again does nothing, not even a repaint.
    if (widget->property(role) == value) return;
    widget->setProperty(role, value);
    // A widget not yet polished takes its style with the property when it is first shown;
    // polishing each new widget once per role made building a page several times slower.
    if (!widget->testAttribute(Qt::WA_WState_Polished)) return;
    // Unpolish and polish make the style evaluate the property selectors again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace vb
