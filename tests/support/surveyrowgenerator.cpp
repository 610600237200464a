#include "support/surveyrowgenerator.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{

constexpr qint32 kMaxCount = std::numeric_limits<qint32>::max();
constexpr qint64 kJump = 24999;
constexpr qint64 kDrop = 1999;

bool breaks(qint32 before, qint32 after)
{
    const qint64 step = qint64(after) - before;
    return step > kJump || step < -kDrop;
}

} // namespace

qint32 SurveyRowGenerator::judged(const LYNXheader &header, qint32 count)
{
    return header.move_dir == 2 && count < 0 && count != std::numeric_limits<qint32>::min() ? -count : count;
}

SurveyRowGenerator::Survey SurveyRowGenerator::make(int rows, bool damage)
{
    Survey s;
    const bool upward = chance(0.3);
    const int units = std::array<int, 3>{25000, 50000, 100000}[size_t(uniform(0, 2))];
    const int pace = 100000 / units; // counts a row, rows a millimetre apart
    s.header = ProbeFileWriter::qsiHeader(774);
    ProbeFileWriter::setPulseStepUnits(s.header, units);
    s.header.move_dir = upward ? 2 : 1;
    MiscUtils::setHeaderBeginDepth(&s.header, upward ? 100000 : 1000);
    int n = rows;
    if (n <= 0) {
        const int r = uniform(0, 99);
        n = r < 60 ? uniform(1, 300) : r < 92 ? uniform(300, 3000) : uniform(3000, 20000);
    }
    s.name = QStringLiteral("%1 %2 rows at %3 mm").arg(upward ? "upward" : "forward").arg(n).arg(units / 100000.0);

    // The sound rows, stretch by stretch.
    const qint32 c0 = chance(0.7) ? 0 : uniform(0, 40000);
    QVector<int> cuts; // rows where a stretch breaks from the one before
    const int most = qMin(3, n / (2 * kMinStretch) - 1);
    if (most > 0 && chance(0.5)) {
        for (int tries = 0; tries < 20 && cuts.isEmpty(); ++tries) {
            QVector<int> c;
            for (int e = uniform(1, most); e > 0; --e)
                c << uniform(kMinStretch, n - kMinStretch);
            std::sort(c.begin(), c.end());
            bool apart = true;
            for (int i = 1; i < c.size(); ++i)
                apart = apart && c[i] - c[i - 1] >= kMinStretch;
            if (apart)
                cuts = c;
        }
    }
    s.counts.resize(n);
    s.truth.fill(Sound, n);
    qint64 cur = c0;
    qint64 stretchStart = c0, maxSoFar = c0;
    bool dropped = false, jumped = false;
    QVector<int> stretchFirst{0};
    for (int i = 0; i < n; ++i) {
        if (cuts.contains(i)) {
            stretchFirst << i;
            // A drop (a pull-back or a second run from zero) only before any jump: it lands on depths imaged.
            const int kind = !jumped && !dropped ? uniform(0, 3) : uniform(0, 1);
            if (kind == 0) {
                // A recorder's pause beyond the jump bound, up to 50 m.
                const qint64 fifty = 5000000000LL / units;
                cur += uniform(int(kJump) + 1, int(qMax<qint64>(kJump + 2, fifty)));
                jumped = true;
                s.name += QStringLiteral(", pause at row %1").arg(i + 1);
            } else if (kind == 1) {
                const int bits = chance(0.5) ? 16 : 20;
                cur += qint64(1) << bits;
                jumped = true;
                s.name += QStringLiteral(", counter jump 2^%1 at row %2").arg(bits).arg(i + 1);
            } else if (kind == 2 && cur - stretchStart >= 2000) {
                cur -= uniform(2000, int(qMin<qint64>(kJump, cur - stretchStart)));
                dropped = true;
                s.name += QStringLiteral(", pull-back at row %1").arg(i + 1);
            } else if (kind == 3 && c0 == 0 && cur > kJump) {
                cur = 0;
                dropped = true;
                s.name += QStringLiteral(", run from zero at row %1").arg(i + 1);
            }
            // A jump forward lands beyond every row before it: else the rows would go on from an earlier stretch.
            if (jumped && cur <= maxSoFar + kJump)
                cur = maxSoFar + kJump + 1 + uniform(0, 1000);
            stretchStart = cur;
        } else if (i > 0) {
            cur += pace + (chance(0.2) ? 1 : 0);
        }
        s.counts[i] = qint32(cur);
        if (cur <= maxSoFar && i > 0 && dropped && !jumped)
            s.truth[i] = Redundant;
        maxSoFar = qMax(maxSoFar, cur);
    }
    stretchFirst << n;
    s.trueCount = s.counts;
    const qint64 low = *std::min_element(s.counts.cbegin(), s.counts.cend());
    const qint64 high = *std::max_element(s.counts.cbegin(), s.counts.cend());

    // Upward: a few counts whose sign alone is wrong, sound rows all the same.
    if (upward && chance(0.3)) {
        const int first = uniform(0, n - 1);
        for (int i = first; i < qMin(n, first + uniform(1, 5)); ++i)
            if (s.counts[i] > 0)
                s.counts[i] = -s.counts[i];
        s.name += QStringLiteral(", signs wrong from row %1").arg(first + 1);
    }
    if (!damage)
        return s;

    // Damaged places: replacing rows inside a stretch, or added at the head or the tail.
    const int places = uniform(1, 4);
    int headRows = 0, tailRows = 0;
    QVector<qint32> placed; // the first and last counts of the places made, as judged
    for (int p = 0; p < places; ++p) {
        const int where = uniform(0, 2); // head, inside, tail
        int length = chance(0.7) ? uniform(1, 20) : uniform(21, 1000);
        if (where != 1) {
            // A place at the head or the tail breaks from a longer stretch: all of them together hold fewer rows than
            // the stretch they lie beside.
            const int beside = where == 0 ? stretchFirst[1] - stretchFirst[0]
                                          : stretchFirst.last() - stretchFirst[stretchFirst.size() - 2];
            const int room = beside / 2 - 1 - (where == 0 ? headRows : tailRows);
            if (room < 1)
                continue;
            length = qMin(length, room);
        }
        int at = 0;
        if (where == 1) {
            // Inside one stretch, ten sound rows either side (rows added at the head moved every stretch on).
            // At most an eighth of its stretch, so that the stretch keeps more sound rows than any place.
            QVector<int> fits;
            for (int k = 0; k + 1 < stretchFirst.size(); ++k)
                if ((stretchFirst[k + 1] - stretchFirst[k]) / 8 >= length &&
                    length + 20 <= stretchFirst[k + 1] - stretchFirst[k])
                    fits << k;
            if (fits.isEmpty())
                continue;
            const int k = fits[uniform(0, fits.size() - 1)];
            at = uniform(stretchFirst[k] + 10, stretchFirst[k + 1] - 10 - length);
            // No sign-mended, damaged or redundant row around it.
            bool clean = true;
            for (int i = at - 10; i < at + length + 10; ++i)
                clean = clean && s.truth[i] == Sound && s.counts[i] == s.trueCount[i];
            if (!clean)
                continue;
        }
        const int kind = uniform(0, 6);
        const int flipBits = chance(0.5) ? 16 : 24;
        auto valueAt = [&](int j, qint32 replaced) -> qint64 {
            switch (kind) {
            case 0:
                return 0;
            case 1:
                return 0xFF;
            case 2:
                return kMaxCount;
            case 3:
                return -100000;
            case 4:
                return qint64(uniform(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            case 5:
                return -qint64(replaced) - j;
            default:
                // Flips at the head, inside and the tail by offsets of their own, so that no two places line up as
                // one stretch going on across the survey.
                return qint64(replaced) + (qint64(1) << (where == 0 ? 26 : where == 2 ? 20 : flipBits));
            }
        };
        // The damaged rows' counts, and the sound rows they must break from.
        QVector<qint32> values;
        qint32 before = 0, after = 0;
        bool hasBefore = false, hasAfter = false;
        // The nearest sound rows: a place beside another breaks from the sound rows, not only from that place.
        if (where == 0) {
            after = s.counts[stretchFirst.first()];
            hasAfter = true;
        } else if (where == 2) {
            before = s.counts[stretchFirst.last() - 1];
            hasBefore = true;
        } else {
            before = s.counts[at - 1];
            after = s.counts[at + length];
            hasBefore = hasAfter = true;
        }
        const qint32 base = where == 0   ? s.trueCount[stretchFirst.first()] - length * pace
                            : where == 2 ? s.trueCount[stretchFirst.last() - 1] + pace
                                         : s.trueCount[at];
        for (int j = 0; j < length; ++j) {
            qint64 v = valueAt(j, qint32(base + j * pace));
            for (int tries = 0; kind == 4 && tries < 100; ++tries) {
                const qint32 jv = judged(s.header, qint32(v));
                if ((!hasBefore || std::llabs(qint64(jv) - judged(s.header, before)) > 30000) &&
                    (!hasAfter || std::llabs(qint64(jv) - judged(s.header, after)) > 30000))
                    break;
                v = uniform(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            }
            if (v > kMaxCount || v < std::numeric_limits<qint32>::min())
                v = kMaxCount;
            values << qint32(v);
        }
        // An upward survey's sign flip is no damage: its rows are sound, their signs wrong.
        const bool signOnly = upward && kind == 5;
        if (signOnly && where != 1)
            continue;
        bool detectable = signOnly;
        if (!signOnly) {
            const qint32 first = judged(s.header, values.first()), last = judged(s.header, values.last());
            detectable = (!hasBefore || breaks(judged(s.header, before), first)) &&
                         (!hasAfter || breaks(last, judged(s.header, after)));
            // Nor may it go on from a place made before: the two would be one stretch.
            for (qint32 v : values)
                for (qint32 w : placed)
                    detectable = detectable && std::llabs(qint64(judged(s.header, v)) - w) > kJump + 1;
            // Where the survey holds several stretches, a damaged count near any of them could go on from it: the
            // rows would say the stretches between are the damaged place.
            if (!cuts.isEmpty())
                for (qint32 v : values)
                    detectable = detectable && (judged(s.header, v) < low - 2000 || judged(s.header, v) > high + kJump);
            // A row that goes on from the row before it, within the bounds, is no damage the rows can tell.
            if (!detectable) {
                values.fill(kMaxCount);
                detectable = true;
            }
        }
        if (!signOnly)
            for (qint32 v : {values.first(), values.last()})
                placed << judged(s.header, v);
        const bool carries = kind == 6;
        const char truth = signOnly ? Sound : carries && where != 1 ? Ambiguous : Damaged;
        static const char *kinds[] = {"0", "0xFF", "2^31-1", "-100000", "random", "sign flip", "counter flip"};
        if (where == 0)
            headRows += length;
        else if (where == 2)
            tailRows += length;
        if (where == 0) {
            QVector<qint32> trueCounts(length);
            for (int j = 0; j < length; ++j)
                trueCounts[j] = values[j];
            s.counts = values + s.counts;
            s.trueCount = trueCounts + s.trueCount;
            s.truth = QVector<char>(length, truth) + s.truth;
            for (int &f : stretchFirst)
                f += length; // the head place is no stretch to damage
        } else if (where == 2) {
            s.counts += values;
            s.trueCount += values;
            s.truth += QVector<char>(length, truth);
        } else {
            for (int j = 0; j < length; ++j) {
                if (signOnly) {
                    if (s.trueCount[at + j] > 0)
                        s.counts[at + j] = -s.trueCount[at + j];
                } else {
                    s.counts[at + j] = values[j];
                    s.truth[at + j] = truth;
                }
            }
        }
        s.name += QStringLiteral(", %1 rows %2 at %3")
                      .arg(length)
                      .arg(kinds[kind])
                      .arg(where == 0   ? QStringLiteral("the head")
                           : where == 2 ? QStringLiteral("the tail")
                                        : QStringLiteral("row %1").arg(at + 1));
    }
    return s;
}

QByteArray SurveyRowGenerator::fileBytes(const Survey &survey, int width)
{
    LYNXheader h = survey.header;
    h.width = width;
    h.rows = survey.counts.size();
    h.total_pulses = survey.counts.isEmpty() ? 0 : survey.counts.last();
    h.setSizesOfRows(survey.counts.size());
    QByteArray bytes = ProbeFileWriter::headerBytes(h);
    const qint64 rowBytes = 2 * qint64(width);
    const qint64 start = bytes.size();
    bytes.resize(int(start + rowBytes * survey.counts.size()));
    std::fill(bytes.begin() + int(start), bytes.end(), '\0');
    for (int n = 0; n < survey.counts.size(); ++n) {
        char *row = bytes.data() + start + n * rowBytes;
        qToLittleEndian<quint32>(quint32(n), row);
        qToLittleEndian<qint32>(survey.counts[n], row + rowBytes - ImageRowTail::kBytes);
    }
    return bytes;
}

qint64 SurveyRowGenerator::sourceRow(const char *row)
{
    return qFromLittleEndian<quint32>(row);
}
