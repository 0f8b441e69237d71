#include "engine/seededrandom.h"

#include <QHashFunctions>

#include <cstdlib>

SeededRandom::SeededRandom(const QString &seedText)
{
    // srand48(seed): the high 32 bits of the state are the seed, the low 16
    // bits are 0x330E.
    const quint32 seed = quint32(qHash(seedText, 0));
    m_state[0] = 0x330E;
    m_state[1] = quint16(seed & 0xFFFF);
    m_state[2] = quint16(seed >> 16);
}

double SeededRandom::next() { return erand48(m_state); }
