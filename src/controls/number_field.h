#pragma once
// The number input of every editing page. It reports a new value on every keystroke that
// leaves a valid number, marks the field while the text is not one, and on leaving shows the
// last valid value again, so an invalid entry can never reach the record.

#include <QLineEdit>
#include <functional>
#include <optional>
#include <string_view>

namespace vb {

// The number a user typed: white space trimmed, the first comma read as a decimal point
// (a second one makes the text invalid), an empty text 0, otherwise a finite decimal number
// (sign, digits with an optional point, optional exponent), not below 0 unless allowed.
std::optional<double> parseNumber(std::string_view text, bool negativeAllowed);

class NumberField : public QLineEdit {
    Q_OBJECT
  public:
    struct Options {
        bool wholeOnly = false;
        bool negativeAllowed = false;
        bool showZero = false;
        QString accessibleName = {};
    };
    using ChangeAction = std::function<void(double)>;

    NumberField(double value, ChangeAction onChange, Options options, QWidget* parent = nullptr);
    NumberField(double value, ChangeAction onChange, QWidget* parent = nullptr)
        : NumberField(value, std::move(onChange), Options{}, parent) {}

    double value() const { return value_; }
    // A change from elsewhere; while the user edits the field, the typed text stays.
    void setValue(double value);
    bool isInvalid() const;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void onEdited(const QString& text);
    void showValue();
    QString shownText() const;

    double value_;
    ChangeAction onChange_;
    Options options_;
};

}  // namespace vb
