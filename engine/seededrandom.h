#pragma once

#include <QString>

// Uniform numbers in [0, 1) from a 48-bit generator (erand48) whose state is
// derived from the hash of a text, the way srand48 seeds it. Local state:
// passes on different threads never disturb each other.
class SeededRandom {
public:
    explicit SeededRandom(const QString &seedText);
    double next();

private:
    unsigned short m_state[3];
};
