/*
 * Combines positions with a direction: the offset is turned with table sines and cosines, and each
 * coordinate is rounded to the nearest whole unit.
 */
#include "env/PointAngle.h"

#include "env/Rotation.h"

#include <cmath>

PointAngle PointAngle::operator+(const PointAngle& q) const
{
    const double s = TableSine(angle);
    const double c = TableCosine(angle);
    return PointAngle(x + static_cast<LONG>(std::lrint(s * q.y + c * q.x)),
                      y + static_cast<LONG>(std::lrint(c * q.y - s * q.x)), (q.angle + angle) % 3600);
}

PointAngle PointAngle::operator-(const PointAngle& q) const
{
    const double s = TableSine(q.angle);
    const double c = TableCosine(q.angle);
    // Adding 3600 first keeps the difference from going negative: 100 minus 900 gives 2800.
    return PointAngle(x - static_cast<LONG>(std::lrint(s * q.y + c * q.x)),
                      y - static_cast<LONG>(std::lrint(c * q.y - s * q.x)), (angle - q.angle + 3600) % 3600);
}
