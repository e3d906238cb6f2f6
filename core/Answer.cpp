/*
 * Stores a new answer before telling it; a repeated answer is ignored.
 */
#include "core/Answer.h"

void Answer::set(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed(value);
}
