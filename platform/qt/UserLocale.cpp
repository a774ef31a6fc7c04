#include "platform/qt/SystemUserLocale.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cmath>

namespace {

// The locale's texts in the program's 8-bit encoding, as the windows convert theirs.
std::string ToLocalText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString FromLocalText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Removes the time-zone field (and the blank that parts it from the time)
// from a time format; quoted literal text stays as it is.
QString WithoutTimeZone(const QString& format) {
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            result += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == u't')
            ++i;
        if (result.endsWith(u' '))
            result.chop(1);
        else if (i + 1 < format.size() && format[i + 1] == u' ')
            ++i;
    }
    return result;
}

class TSystemUserLocale final : public IUserLocale {
public:
    TSystemUserLocale()
        : Locale(QLocale::system()),
          LongTimeFormat(WithoutTimeZone(Locale.timeFormat(QLocale::LongFormat))) {
        Locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    }

    std::string DecimalSeparator() const override { return ToLocalText(Locale.decimalPoint()); }

    std::string FormatFixed(double value, int decimals) const override {
        return ToLocalText(Locale.toString(value, 'f', decimals));
    }

    std::optional<double> ReadFloat(const std::string& text) const override {
        bool ok = false;
        const double value = Locale.toDouble(FromLocalText(text), &ok);
        // Infinities and NaN are no numbers a report line can carry.
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    std::string FormatShortDate(const TCalendarDate& date) const override {
        return ToLocalText(
            Locale.toString(QDate(date.Year, date.Month, date.Day), QLocale::ShortFormat));
    }

    std::string FormatLongTime(const TTimeOfDay& time) const override {
        return ToLocalText(
            Locale.toString(QTime(time.Hour, time.Minute, time.Second), LongTimeFormat));
    }

private:
    QLocale Locale;
    QString LongTimeFormat;
};

} // namespace

const IUserLocale& SystemUserLocale() {
    static const TSystemUserLocale locale;
    return locale;
}
