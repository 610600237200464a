#pragma once

// Surveys whose rows' truth is known: sound stretches a field recorder leaves (pauses, counter jumps that carry on,
// pull-backs, runs from zero, forward and upward, at 0.25, 0.5 and 1 mm a count) with damaged places a card leaves
// (0, 0xFF, 2^31-1, -100,000, random, a sign flip, a counter flip that carries on) at the head, inside and the tail.
// Every damaged place breaks from the rows around it; every stretch between breaks holds at least kMinStretch rows.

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

    enum Truth : char {
        Sound,     // must be kept, in the repaired survey or a survey beside it, at trueCount
        Redundant, // a pull-back's or second run's row over depths already imaged: may be left out
        Damaged,   // never in any output
        Ambiguous  // damaged, but advancing like sound rows at the head or the tail: never in the repaired survey
    };
    struct Survey {
        QString name; // what was made, for a failure's message
        LYNXheader header;
        QVector<qint32> counts;    // as the file holds them
        QVector<qint32> trueCount; // a sound row's count as it should be written (its sign mended)
        QVector<char> truth;
        bool upward() const { return header.move_dir == 2; }
    };

    explicit SurveyRowGenerator(quint32 seed) : m_random(seed) {}
    // A survey of about rows rows (rows <= 0: a length drawn at random, mostly short); with damage or not.
    Survey make(int rows, bool damage);

    // The header and rows as a file: row n's first two pixels hold n, so that an output's rows can be traced back.
    static QByteArray fileBytes(const Survey &survey, int width = 774);
    // The source row a written row came from (its first two pixels).
    static qint64 sourceRow(const char *row);
    // The count as the rule judges it (an upward survey's negative count negated).
    static qint32 judged(const LYNXheader &header, qint32 count);

private:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    std::mt19937 m_random;
};
