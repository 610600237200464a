#include "numeric/miscutils_numeric.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{

// A decimal in fixed notation, its sign apart: whole digits and fraction digits.
struct Decimal {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

// The shortest decimal that reads back as the value. A value a float holds exactly is read as that float's
// shortest decimal: a depth kept as a float stands for what was typed or measured (25.275), not for the binary
// 25.2749996 beside it.
Decimal shortestReading(double value)
{
    char buffer[400]; // the widest double in fixed notation is 310 characters
    const float narrow = float(value);
    const std::to_chars_result r =
        std::isfinite(narrow) && double(narrow) == value
            ? std::to_chars(buffer, buffer + sizeof buffer, narrow, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    Decimal d;
    if (r.ec != std::errc())
        return d;
    const std::string text(buffer, r.ptr);
    d.negative = !text.empty() && text.front() == '-';
    const std::size_t begin = d.negative ? 1 : 0;
    const std::size_t point = text.find('.', begin);
    d.whole = text.substr(begin, point == std::string::npos ? std::string::npos : point - begin);
    if (point != std::string::npos)
        d.fraction = text.substr(point + 1);
    return d;
}

// To `decimals` decimals, halves away from zero: the digit after the last one kept decides.
void roundTo(Decimal &d, std::size_t decimals)
{
    const bool up = d.fraction.size() > decimals && d.fraction[decimals] >= '5';
    d.fraction.resize(decimals, '0');
    if (!up)
        return;
    std::string digits = d.whole + d.fraction;
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[i - 1];
    d.whole = digits.substr(0, digits.size() - decimals);
    d.fraction = digits.substr(digits.size() - decimals);
}

} // namespace

QString MiscUtils::depthText(double metres, int decimals)
{
    if (!std::isfinite(metres))
        return QString::number(metres);
    decimals = qBound(0, decimals, 6);
    Decimal d = shortestReading(metres);
    if (d.whole.empty())
        return QString::number(metres, 'f', decimals);
    // Arithmetic on metres (a collar less a depth, a sum of steps) leaves its error in the last bits of a double:
    // read to the nanometre, far below any decimal shown, a value keeps the decimals it stands for.
    roundTo(d, 9);
    roundTo(d, std::size_t(decimals));
    std::string text = d.whole;
    if (decimals > 0)
        text += '.' + d.fraction;
    // No "-0.00": a value that shows as zero has no sign.
    if (d.negative && (d.whole + d.fraction).find_first_not_of('0') != std::string::npos)
        text.insert(text.begin(), '-');
    return QString::fromStdString(text);
}
