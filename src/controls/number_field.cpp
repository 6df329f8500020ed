/*
 * NumberField parses each edit with parseNumber(). A valid value is stored in value_ and passed to
 * onChange_, while an invalid one only sets the "invalid" style role. On losing focus, the field
 * shows the text of value_ again and clears the mark.
 */
#include "controls/number_field.h"

#include <QTimer>
#include <charconv>
#include <cmath>
#include <regex>
#include <string>

#include "frame/language.h"
#include "frame/theme.h"
#include "model/json.h"
#include "model/text.h"

namespace vb {

std::optional<double> parseNumber(std::string_view text, bool negativeAllowed) {
    std::string number(trimText(text));
    // Only the first comma becomes a point: "1,5" reads as 1.5, while "1,5,0" becomes "1.5,0" and
    // fails the pattern.
    if (const auto comma = number.find(','); comma != std::string::npos) number[comma] = '.';
    // An empty or all-blank text counts as 0, not as invalid.
    if (number.empty()) return 0.0;
    // The pattern is built once. It accepts "5.", ".5" and "+3e2", but not "e5" or "1e".
    static const std::regex decimal(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    if (!std::regex_match(number, decimal)) return std::nullopt;
    // from_chars takes neither a plus sign nor a lone trailing point as JavaScript does.
    std::string_view digits = number;
    // The plus sign is removed here because from_chars rejects it.
    if (digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // For example "1e999".
    if (error == std::errc::result_out_of_range) return std::nullopt;  // too large to be finite
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (!std::isfinite(value) || (value < 0 && !negativeAllowed)) return std::nullopt;
    return value;
}

NumberField::NumberField(double value, ChangeAction onChange, Options options, QWidget* parent)
    : QLineEdit(parent), value_(value), onChange_(std::move(onChange)), options_(std::move(options)) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedWidth(80);
    setInputMethodHints(options_.wholeOnly ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    if (!options_.accessibleName.isEmpty()) setAccessibleName(options_.accessibleName);
    showValue();
    connect(this, &QLineEdit::textEdited, this, &NumberField::onEdited);
}

void NumberField::setValue(double value) {
    value_ = value;
    // While the user edits, the typed text stays; focusOutEvent() then shows this value.
    if (!hasFocus()) showValue();
}

bool NumberField::isInvalid() const {
    return property("invalid").toBool();
}

void NumberField::onEdited(const QString& text) {
    std::optional<double> parsed = parseNumber(stdText(text), options_.negativeAllowed);
    // With wholeOnly, "2.5" is rejected, while "2.0" passes as 2.
    if (parsed && options_.wholeOnly && std::trunc(*parsed) != *parsed) parsed.reset();
    setStyleRole(this, "invalid", !parsed.has_value());
    if (!parsed) return;
    // Invalid keystrokes return earlier, so value_ always holds the last valid number.
    value_ = *parsed;
    if (onChange_) onChange_(*parsed);
}

void NumberField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A mouse press places the cursor after focusing; select once that has happened.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
    });
}

void NumberField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    showValue();
    // The text now shows value_, which was valid, so the mark is cleared.
    setStyleRole(this, "invalid", false);
}

// A number too long for the field shows its beginning, where its size is.
void NumberField::showValue() {
    setText(shownText());
    setCursorPosition(0);
}

QString NumberField::shownText() const {
    // Zero shows as an empty field unless showZero is set.
    if (value_ == 0 && !options_.showZero) return {};
    return qtText(formatJsNumber(value_));
}

}  // namespace vb
