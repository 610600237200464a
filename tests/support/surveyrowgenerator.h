#pragma once

// Surveys whose rows' truth is known: sound stretches a field recorder leaves (pauses, counter jumps that carry on,
// pull-backs, pull-backs above the start, runs from zero, falls within the drop bound, a few rows going on from the
// survey after a pause, counter flips of 2^26 and 2^31 that outnumber the rest, hundreds of short stretches; forward
// and upward, at 0.25, 0.5 and 1 mm a count) with damaged places a card leaves (0, 0xFF, 2^31-1, -100,000, random, a
// sign flip, a counter flip that carries on) at the head, inside and the tail, and heads damaged under a second run
// from zero. Every damaged place breaks from the rows around it. Every sound row belongs to a piece: the rows one pass
// of the probe recorded, in file order (a few rows going on from it after a pause, a fall within the drop bound are
// rows of the same piece), from which the survey a rule should choose follows (expectedSurvey).

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <random>

#include "datafiles/lynxheader.h"

class SurveyRowGenerator
{
public:
    static constexpr int kMinStretch = 20;
    static constexpr int kShortStretch = 9; // the fewest rows of a sound stretch
    static constexpr int kFewRows = 8;      // rows no rule may take for a sound stretch of their own

    enum Truth : char {
        Sound,     // must be kept, in the repaired survey or a survey beside it, unless the survey holds its depth
        Redundant, // a pull-back's or second run's row over depths imaged before: left out where the survey holds them
        Damaged,   // never in any output
        Ambiguous  // damaged, but advancing like sound rows: never in the repaired survey; more than kFewRows of them
                   // at a depth a hole has are a stretch the rows cannot tell from sound ones, kept beside
    };
    struct Piece {
        bool deep = true; // at depths a hole has (false: a counter flip beyond any hole)
    };
    struct Survey {
        QString name; // what was made, for a failure's message
        LYNXheader header;
        QVector<qint32> counts;    // as the file holds them
        QVector<qint32> trueCount; // a sound row's count as it should be written (its sign mended)
        QVector<char> truth;
        QVector<int> piece; // a sound row's piece, -1 for the others
        QVector<Piece> pieces;
        bool upward() const { return header.move_dir == 2; }
    };

    explicit SurveyRowGenerator(quint32 seed) : m_random(seed) {}
    // A survey of about rows rows (rows <= 0: a length drawn at random, mostly short); with damage or not.
    Survey make(int rows, bool damage);
    // A survey of hundreds of short stretches, each a pause apart, with or without a long stretch and its pull-back.
    Survey makeMany(int stretches, bool longStretch, bool damage);

    // The rows of the survey a rule should take: the piece, or the chain of pieces each going on past the highest
    // count of the one before (its first row beyond it within the jump bound), that holds the most rows (the pieces
    // at depths a hole has with more than kFewRows sound rows). Empty, with *tied set, where two chains hold as many.
    static QVector<int> expectedSurvey(const Survey &s, bool *tied);

    // The header and rows as a file: row n's first two pixels hold n, so that an output's rows can be traced back.
    static QByteArray fileBytes(const Survey &survey, int width = 774);
    // The source row a written row came from (its first two pixels).
    static qint64 sourceRow(const char *row);
    // The count as the rule judges it (an upward survey's negative count negated).
    static qint32 judged(const LYNXheader &header, qint32 count);
    // Whether a count (as judged) lies at a depth a hole has under the header.
    static bool atHoleDepth(const LYNXheader &header, qint64 count);

private:
    struct Builder;
    void addDamage(Survey &s, Builder &b);
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    std::mt19937 m_random;
};
