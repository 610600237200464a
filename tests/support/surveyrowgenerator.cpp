#include "support/surveyrowgenerator.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr qint32 kMaxCount = std::numeric_limits<qint32>::max();
constexpr qint64 kJump = 24999;
constexpr qint64 kDrop = 1999;

bool breaks(qint64 before, qint64 after)
{
    const qint64 step = after - before;
    return step > kJump || step < -kDrop;
}

} // namespace

// The rows made so far and what each piece holds, as the rows are appended.
struct SurveyRowGenerator::Builder {
    struct PieceState {
        qint64 last = 0; // true counts
        qint64 high = std::numeric_limits<qint64>::min();
        qint64 low = std::numeric_limits<qint64>::max();
        bool deep = true;
    };
    Survey *s = nullptr;
    int pace = 2;
    QVector<PieceState> pieces;
    QVector<int> segmentFirst; // rows where a segment (rows of one piece in a run) begins
    qint64 deepHigh = std::numeric_limits<qint64>::min();
    qint64 deepLow = std::numeric_limits<qint64>::max();

    int newPiece(bool deep)
    {
        PieceState p;
        p.deep = deep;
        pieces << p;
        s->pieces << Piece{deep};
        return pieces.size() - 1;
    }
    void push(qint64 count, int piece, char truth = Sound)
    {
        s->counts << qint32(count);
        s->trueCount << qint32(count);
        s->truth << truth;
        s->piece << piece;
        PieceState &p = pieces[piece];
        p.last = count;
        p.high = qMax(p.high, count);
        p.low = qMin(p.low, count);
        if (p.deep) {
            deepHigh = qMax(deepHigh, count);
            deepLow = qMin(deepLow, count);
        }
    }
    // Whether rows from count on (the first dozen of them) would go on from a piece other than except: the rows could
    // not tell which piece they are of.
    bool goesOnFromOther(qint64 count, int except) const
    {
        const qint64 reach = count + 12 * qint64(pace + 1);
        for (int p = 0; p < pieces.size(); ++p) {
            if (p == except || !pieces[p].deep)
                continue;
            for (const qint64 end : {pieces[p].last, pieces[p].high})
                if (reach >= end && count - end <= kJump)
                    return true;
        }
        return false;
    }
};

qint32 SurveyRowGenerator::judged(const LYNXheader &header, qint32 count)
{
    return header.move_dir == 2 && count < 0 && count != std::numeric_limits<qint32>::min() ? -count : count;
}

bool SurveyRowGenerator::atHoleDepth(const LYNXheader &header, qint64 count)
{
    const double cm = MiscUtils::getHeaderBeginDepth(&header) + (header.move_dir == 2 ? -1.0 : 1.0) *
                                                                    MiscUtils::getHeaderPulseStep(&header) / 10.0 *
                                                                    double(count);
    return std::fabs(cm) <= MiscUtils::kMaxHoleDepthM * 100.0;
}

SurveyRowGenerator::Survey SurveyRowGenerator::make(int rows, bool damage)
{
    Survey s;
    Builder b;
    b.s = &s;
    const bool upward = chance(0.3);
    const int units = std::array<int, 3>{25000, 50000, 100000}[size_t(uniform(0, 2))];
    b.pace = 100000 / units; // counts a row, rows a millimetre apart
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

    // The segments: runs of rows of one piece, at least minimum rows each (a return may be a few).
    const int minimum = chance(0.3) ? kShortStretch : kMinStretch;
    QVector<int> lengths;
    const int most = qMin(3, n / (2 * minimum) - 1);
    const int transitions = most > 0 && chance(0.5) ? uniform(1, most) : 0;
    {
        QVector<int> spare;
        for (int t = 0; t < transitions; ++t)
            spare << uniform(0, n - (transitions + 1) * minimum);
        std::sort(spare.begin(), spare.end());
        int previous = 0;
        for (int t = 0; t < transitions; ++t) {
            lengths << minimum + spare[t] - previous;
            previous = spare[t];
        }
        lengths << n - (transitions + 1) * minimum - previous + minimum;
    }
    const qint32 c0 = chance(0.7) ? 0 : uniform(0, 40000);
    qint64 cur = c0;
    int piece = b.newPiece(true);
    int beforeJump = -1; // the piece before the last jump forward, which a return goes on from
    bool fromZero = false, flipped = false, forcePause = false;
    for (int k = 0; k < lengths.size(); ++k) {
        int length = lengths[k];
        const int first = s.counts.size();
        if (k > 0) {
            const int rowsSoFar = s.counts.size();
            bool done = false;
            for (int tries = 0; tries < 20 && !done; ++tries) {
                int kind = forcePause ? 0 : uniform(0, 6);
                if (flipped && kind != 5)
                    kind = 5; // after a flip only the survey going on
                if (kind == 0 || kind == 1) {
                    // A recorder's pause beyond the jump bound, up to 50 m; a counter that jumped by 2^16 or 2^20.
                    const qint64 fifty = 5000000000LL / units;
                    qint64 to = kind == 0 ? cur + uniform(int(kJump) + 1, int(qMax<qint64>(kJump + 2, fifty)))
                                          : cur + (qint64(1) << (chance(0.5) ? 16 : 20));
                    // Beyond every row before it: else the rows would go on from an earlier piece.
                    if (to <= b.deepHigh + kJump)
                        to = b.deepHigh + kJump + 1 + uniform(0, 1000);
                    if (!atHoleDepth(s.header, to + qint64(length) * (b.pace + 1)))
                        continue;
                    beforeJump = piece;
                    piece = b.newPiece(true);
                    cur = to;
                    s.name += kind == 0 ? QStringLiteral(", pause at row %1").arg(first + 1)
                                        : QStringLiteral(", counter jump at row %1").arg(first + 1);
                } else if (kind == 2) {
                    // A pull-back: a drop of 2,000 counts or more within the jump bound, onto depths imaged before.
                    if (cur - b.deepLow < 2000)
                        continue;
                    const qint64 to = cur - uniform(2000, int(qMin<qint64>(kJump, cur - b.deepLow)));
                    if (b.goesOnFromOther(to, -1) || (upward && to < 0))
                        continue;
                    piece = b.newPiece(true);
                    cur = to;
                    s.name += QStringLiteral(", pull-back at row %1").arg(first + 1);
                } else if (kind == 3) {
                    // A second run from zero.
                    if (c0 != 0 || cur <= kJump || fromZero || b.goesOnFromOther(0, -1))
                        continue;
                    piece = b.newPiece(true);
                    cur = 0;
                    fromZero = true;
                    s.name += QStringLiteral(", run from zero at row %1").arg(first + 1);
                } else if (kind == 4) {
                    // Pulled back above the start: below every row before.
                    qint64 to = b.deepLow - uniform(qMax(20 * b.pace, 100), 6000);
                    if (cur - to < 2000)
                        to = cur - 2000 - uniform(0, 500);
                    // An upward survey's negative count is read as one whose sign alone is wrong: none here.
                    if (cur - to > kJump || b.goesOnFromOther(to, -1) || !atHoleDepth(s.header, to - 10) ||
                        (upward && to < 0))
                        continue;
                    piece = b.newPiece(true);
                    cur = to;
                    s.name += QStringLiteral(", pull-back above the start at row %1").arg(first + 1);
                } else if (kind == 5) {
                    // The survey before the last jump goes on: one or a few rows, or many.
                    if (beforeJump < 0 || b.pieces[beforeJump].last != b.pieces[beforeJump].high)
                        continue;
                    const qint64 to = b.pieces[beforeJump].last + b.pace;
                    if (b.goesOnFromOther(to, beforeJump) || !breaks(cur, to))
                        continue;
                    piece = beforeJump;
                    beforeJump = -1;
                    cur = to;
                    // After a flip a few rows only, so that the flip's rows still outnumber the rest.
                    if (flipped || chance(0.5))
                        length = uniform(1, 3);
                    s.name +=
                        QStringLiteral(", %1 rows going on from before the jump at row %2").arg(length).arg(first + 1);
                } else {
                    // A counter flip of 2^26 or 2^31 (forward only: an upward survey's negative counts are read
                    // negated) whose rows outnumber the rest.
                    if (length <= rowsSoFar + 6 || flipped)
                        continue;
                    const bool big = !upward && chance(0.5);
                    const qint64 to = big ? qint64(qint32(quint32(cur) + 0x80000000u)) : cur + (qint64(1) << 26);
                    // Its counts go on without running past the counter's end.
                    if (atHoleDepth(s.header, to) || to + qint64(length) * (b.pace + 1) > kMaxCount)
                        continue;
                    beforeJump = piece;
                    piece = b.newPiece(false);
                    cur = to;
                    flipped = true;
                    s.name += QStringLiteral(", counter flip 2^%1 at row %2").arg(big ? 31 : 26).arg(first + 1);
                }
                done = true;
            }
            forcePause = false;
            if (!done)
                cur += b.pace; // no break here after all: the segment goes on as it was
        }
        // A fall within the drop bound inside a long segment, a pause after it.
        const int fallAt =
            k + 1 < lengths.size() && length >= 40 && !flipped && chance(0.3) ? uniform(15, length - 15) : -1;
        const qint64 imagedHigh = b.deepHigh, imagedLow = b.deepLow;
        for (int j = 0; j < length; ++j) {
            if (j > 0)
                cur += b.pace + (chance(0.2) ? 1 : 0);
            if (j == fallAt) {
                const qint64 to = cur - uniform(2 * b.pace + 1, int(kDrop));
                if (!b.goesOnFromOther(to, piece) && !(upward && to < 0)) {
                    cur = to;
                    forcePause = true;
                    s.name += QStringLiteral(", fall-back at row %1").arg(first + j + 1);
                }
            }
            const bool over = s.counts.size() > first && cur <= imagedHigh && cur >= imagedLow && k > 0;
            b.push(cur, piece, over ? Redundant : Sound);
        }
        b.segmentFirst << first;
    }
    b.segmentFirst << s.counts.size();

    // Upward: a few counts whose sign alone is wrong, sound rows all the same.
    if (upward && chance(0.3)) {
        const int firstRow = uniform(0, s.counts.size() - 1);
        for (int i = firstRow; i < qMin(s.counts.size(), firstRow + uniform(1, 5)); ++i)
            if (s.counts[i] > 0)
                s.counts[i] = -s.counts[i];
        s.name += QStringLiteral(", signs wrong from row %1").arg(firstRow + 1);
    }
    // A second run from zero over a head a card damaged: the depths only the second run holds stay sound.
    if (damage && fromZero && chance(0.5)) {
        const int room = qMin(60, (b.segmentFirst[1] - b.segmentFirst[0]) / 2 - 1);
        if (room >= 1) {
            const int length = uniform(1, room);
            for (int i = 0; i < length; ++i) {
                s.counts[i] = kMaxCount;
                s.truth[i] = Damaged;
                s.piece[i] = -1;
            }
            s.name += QStringLiteral(", head of %1 rows damaged").arg(length);
        }
    }
    if (damage)
        addDamage(s, b);
    return s;
}

SurveyRowGenerator::Survey SurveyRowGenerator::makeMany(int stretches, bool longStretch, bool damage)
{
    Survey s;
    Builder b;
    b.s = &s;
    const bool upward = chance(0.3);
    const int units = 25000; // 0.25 mm: hundreds of pauses stay within a hole's depth
    b.pace = 100000 / units;
    s.header = ProbeFileWriter::qsiHeader(774);
    ProbeFileWriter::setPulseStepUnits(s.header, units);
    s.header.move_dir = upward ? 2 : 1;
    MiscUtils::setHeaderBeginDepth(&s.header, upward ? 100000 : 1000);
    s.name = QStringLiteral("%1 %2 short stretches%3")
                 .arg(upward ? "upward" : "forward")
                 .arg(stretches)
                 .arg(longStretch ? QStringLiteral(" and a long one pulled back") : QString());
    const int longAt = longStretch ? uniform(0, stretches) : -1;
    qint64 cur = 0;
    for (int k = 0; k <= stretches; ++k) {
        if (k == longAt) {
            // 3,000 rows, a pull-back and rows going on past their end.
            if (!s.counts.isEmpty())
                cur = b.deepHigh + kJump + 1 + uniform(0, 3000);
            int piece = b.newPiece(true);
            b.segmentFirst << s.counts.size();
            for (int j = 0; j < 3000; ++j, cur += b.pace)
                b.push(cur, piece);
            const qint64 high = cur - b.pace;
            // Back onto its own rows only: never within reach of a stretch before it.
            cur = high - uniform(2000, int(qMin<qint64>(kJump, 2999 * b.pace)));
            piece = b.newPiece(true);
            b.segmentFirst << s.counts.size();
            const int past = uniform(100, 2000);
            while (cur <= high + qint64(past) * b.pace) {
                b.push(cur, piece, cur <= high ? Redundant : Sound);
                cur += b.pace;
            }
            s.name += QStringLiteral(" (the long one at row %1)").arg(b.segmentFirst[b.segmentFirst.size() - 2] + 1);
        }
        if (k == stretches)
            break;
        if (!s.counts.isEmpty())
            cur = b.deepHigh + kJump + 1 + uniform(0, 3000);
        const int piece = b.newPiece(true);
        b.segmentFirst << s.counts.size();
        for (int j = uniform(kShortStretch, 19); j > 0; --j, cur += b.pace)
            b.push(cur, piece);
    }
    b.segmentFirst << s.counts.size();
    if (damage)
        addDamage(s, b);
    return s;
}

void SurveyRowGenerator::addDamage(Survey &s, Builder &b)
{
    const bool upward = s.upward();
    const int pace = b.pace;
    QVector<int> &stretchFirst = b.segmentFirst;
    const bool several = b.pieces.size() > 1;
    // The counts of the deep pieces and of those beyond any hole.
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    qint64 farLow = std::numeric_limits<qint64>::max(), farHigh = std::numeric_limits<qint64>::min();
    for (int i = 0; i < s.counts.size(); ++i) {
        if (s.piece[i] < 0)
            continue;
        const qint64 c = s.trueCount[i];
        if (s.pieces[s.piece[i]].deep) {
            low = qMin(low, c);
            high = qMax(high, c);
        } else {
            farLow = qMin(farLow, c);
            farHigh = qMax(farHigh, c);
        }
    }

    // Damaged places: replacing rows inside a segment, or added at the head or the tail.
    const int places = uniform(1, 4);
    int headRows = 0, tailRows = 0;
    std::vector<qint64> placed; // every count of the places made, as judged, in order
    for (int p = 0; p < places; ++p) {
        const int where = uniform(0, 2); // head, inside, tail
        int length = chance(0.7) ? uniform(1, 20) : uniform(21, 1000);
        if (where != 1) {
            // A place at the head or the tail breaks from a longer segment: all of them together hold fewer rows than
            // the segment they lie beside.
            const int beside = where == 0 ? stretchFirst[1] - stretchFirst[0]
                                          : stretchFirst.last() - stretchFirst[stretchFirst.size() - 2];
            const int room = beside / 2 - 1 - (where == 0 ? headRows : tailRows);
            if (room < 1)
                continue;
            length = qMin(length, room);
        }
        int at = 0;
        if (where == 1) {
            // Inside one segment, ten sound rows either side (rows added at the head moved every segment on).
            // At most an eighth of its segment, so that the segment keeps more sound rows than any place.
            QVector<int> fits;
            for (int k = 0; k + 1 < stretchFirst.size(); ++k)
                if ((stretchFirst[k + 1] - stretchFirst[k]) / 8 >= length &&
                    length + 20 <= stretchFirst[k + 1] - stretchFirst[k])
                    fits << k;
            if (fits.isEmpty())
                continue;
            const int k = fits[uniform(0, fits.size() - 1)];
            at = uniform(stretchFirst[k] + 10, stretchFirst[k + 1] - 10 - length);
            // No sign-mended, damaged or redundant row around it, one piece rising all the way.
            bool clean = true;
            for (int i = at - 10; i < at + length + 10; ++i)
                clean = clean && s.truth[i] == Sound && s.counts[i] == s.trueCount[i] && s.piece[i] == s.piece[at] &&
                        s.pieces[s.piece[at]].deep && (i == at - 10 || s.trueCount[i] > s.trueCount[i - 1]);
            if (!clean)
                continue;
        }
        // Kind 7: one count within the bounds of its neighbours, the survey going on after it as before.
        const int kind = where == 1 && chance(0.1) ? 7 : uniform(0, 6);
        if (kind == 7)
            length = 1;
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
            case 7:
                // (Upward, never below zero: a negative count is read as one whose sign alone is wrong.)
                return chance(0.5) || (upward && s.trueCount[at - 1] < int(kDrop) + 1)
                           ? qint64(s.trueCount[at - 1]) + uniform(20 * pace + 50, int(kJump))
                           : qint64(s.trueCount[at - 1]) - uniform(20 * pace + 50, int(kDrop));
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
            detectable = kind == 7 || ((!hasBefore || breaks(judged(s.header, before), first)) &&
                                       (!hasAfter || breaks(last, judged(s.header, after))));
            // Nor may it go on from a place made before: the two would be one stretch.
            for (qint32 v : values) {
                const qint64 jv = judged(s.header, v);
                const auto near = std::lower_bound(placed.begin(), placed.end(), jv - kJump - 1);
                detectable = detectable && (near == placed.end() || *near > jv + kJump + 1);
            }
            // Where the survey holds several pieces, a damaged count near any of them could go on from it: the rows
            // would say the pieces between are the damaged place.
            if (several && kind != 7)
                for (qint32 v : values) {
                    const qint64 jv = judged(s.header, v);
                    detectable = detectable && (jv < low - kJump - 2 || jv > high + kJump) &&
                                 (farHigh < farLow || jv < farLow - 2000 || jv > farHigh + kJump);
                }
            // A row that goes on from the row before it, within the bounds, is no damage the rows can tell.
            // Such a place is one count beyond any hole and any piece instead (a card's 2^31-1, or far below zero
            // where a flip's counts lie near it).
            if (!detectable) {
                const qint32 far = farHigh >= farLow && kMaxCount >= farLow - 2000 && kMaxCount <= farHigh + kJump
                                       ? qint32(-1000000000)
                                       : kMaxCount;
                values.fill(far);
                detectable = true;
            }
        }
        if (!signOnly)
            for (qint32 v : values)
                placed.insert(std::upper_bound(placed.begin(), placed.end(), qint64(judged(s.header, v))),
                              qint64(judged(s.header, v)));
        const bool carries = kind == 6 && values.first() != kMaxCount && values.first() != -1000000000;
        const char truth = signOnly ? Sound : carries ? Ambiguous : Damaged;
        static const char *kinds[] = {"0",      "0xFF",      "2^31-1",       "-100000",
                                      "random", "sign flip", "counter flip", "a count within the bounds"};
        if (where == 0)
            headRows += length;
        else if (where == 2)
            tailRows += length;
        if (where == 0) {
            s.counts = values + s.counts;
            s.trueCount = values + s.trueCount;
            s.truth = QVector<char>(length, truth) + s.truth;
            s.piece = QVector<int>(length, -1) + s.piece;
            for (int &f : stretchFirst)
                f += length; // the head place is no segment to damage
        } else if (where == 2) {
            s.counts += values;
            s.trueCount += values;
            s.truth += QVector<char>(length, truth);
            s.piece += QVector<int>(length, -1);
        } else {
            for (int j = 0; j < length; ++j) {
                if (signOnly) {
                    if (s.trueCount[at + j] > 0)
                        s.counts[at + j] = -s.trueCount[at + j];
                } else {
                    s.counts[at + j] = values[j];
                    s.trueCount[at + j] = values[j];
                    s.truth[at + j] = truth;
                    s.piece[at + j] = -1;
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
}

QVector<int> SurveyRowGenerator::expectedSurvey(const Survey &s, bool *tied)
{
    *tied = false;
    // The candidate pieces: at depths a hole has, more than a few sound rows; their rows in file order.
    QVector<QVector<int>> rowsOf(s.pieces.size());
    for (int i = 0; i < s.counts.size(); ++i)
        if (s.piece[i] >= 0 && (s.truth[i] == Sound || s.truth[i] == Redundant))
            rowsOf[s.piece[i]] << i;
    QVector<int> cand;
    for (int p = 0; p < s.pieces.size(); ++p)
        if (s.pieces[p].deep && rowsOf[p].size() > kFewRows)
            cand << p;
    std::sort(cand.begin(), cand.end(), [&](int a, int b) { return rowsOf[a].first() < rowsOf[b].first(); });
    const int m = cand.size();
    if (m == 0) {
        // A few rows only: which of them the rule takes, rows cannot tell.
        *tied = true;
        return {};
    }
    auto count = [&s](int row) { return qint64(s.trueCount[row]); };
    QVector<qint64> value(m), high(m);
    QVector<int> from(m, -1), splice(m, 0);
    QVector<bool> tie(m, false);
    for (int j = 0; j < m; ++j) {
        const QVector<int> &rows = rowsOf[cand[j]];
        value[j] = rows.size();
        high[j] = std::numeric_limits<qint64>::min();
        for (int row : rows)
            high[j] = qMax(high[j], count(row));
        for (int i = 0; i < j; ++i) {
            if (rowsOf[cand[i]].last() >= rows.first())
                continue;
            // The first row past the highest count of i.
            int at = 0;
            while (at < rows.size() && count(rows[at]) <= high[i])
                ++at;
            if (at == rows.size() || count(rows[at]) - high[i] > kJump)
                continue;
            const qint64 v = value[i] + (rows.size() - at);
            if (v > value[j]) {
                tie[j] = tie[i];
                value[j] = v;
                from[j] = i;
                splice[j] = at;
            } else if (v == value[j]) {
                tie[j] = true; // another chain of as many rows
            }
        }
    }
    int end = 0;
    for (int j = 1; j < m; ++j)
        if (value[j] > value[end])
            end = j;
    for (int j = 0; j < m; ++j)
        if (j != end && value[j] == value[end])
            *tied = true;
    if (tie[end])
        *tied = true;
    QVector<int> taken;
    for (int j = end; j >= 0; j = from[j]) {
        const QVector<int> &rows = rowsOf[cand[j]];
        for (int k = rows.size() - 1; k >= splice[j]; --k)
            taken << rows[k];
    }
    std::sort(taken.begin(), taken.end());
    return *tied ? QVector<int>() : taken;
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
