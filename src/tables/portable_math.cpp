#include "tables/portable_math.h"

#include <array>
#include <cassert>
#include <cfloat>
#include <cstddef>
#include <limits>

// Every step below is one IEEE binary64 operation rounded to nearest. That is
// what double is on x86-64 (SSE2, no x87), on Windows with mingw-w64 and on
// WebAssembly, and what the two assertions demand: no wider intermediate
// precision. The build compiles this file with -ffp-contract=off, because a
// multiply and an add fused into one step would break the exact product and
// sum tricks the double-double arithmetic rests on.
static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE binary64");
static_assert(FLT_EVAL_METHOD == 0, "double operations must round to double");

namespace quintora {

namespace {

// An unevaluated sum hi + lo with |lo| <= half a unit in the last place of
// hi: about 106 significant bits. The rounding of the sum is hi itself.
struct DoubleDouble {
    double hi;
    double lo;
};

// a + b exactly, for any a and b.
constexpr DoubleDouble twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double err = (a - (s - bb)) + (b - bb);
    return {s, err};
}

// a + b exactly, when |a| >= |b| or a is 0.
constexpr DoubleDouble quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Splits a into two halves of 26 bits each whose sum is a (Veltkamp).
constexpr DoubleDouble split(double a) {
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double t = splitter * a;
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// a * b exactly (Dekker), without a fused multiply-add.
constexpr DoubleDouble twoProduct(double a, double b) {
    const double p = a * b;
    const DoubleDouble as = split(a);
    const DoubleDouble bs = split(b);
    const double err = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, err};
}

constexpr DoubleDouble add(DoubleDouble a, DoubleDouble b) {
    // Both pairs of parts are summed exactly, so cancellation costs nothing.
    DoubleDouble s = twoSum(a.hi, b.hi);
    DoubleDouble t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}

constexpr DoubleDouble negate(DoubleDouble a) {
    return {-a.hi, -a.lo};
}

constexpr DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
    DoubleDouble p = twoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

constexpr DoubleDouble divide(DoubleDouble a, double b) {
    const double q1 = a.hi / b;
    // The remainder a - q1 * b, exact up to the low part's rounding.
    const DoubleDouble r = add(a, negate(twoProduct(q1, b)));
    const double q2 = r.hi / b;
    DoubleDouble q = quickTwoSum(q1, q2);
    const DoubleDouble r2 = add(r, negate(twoProduct(q2, b)));
    q.lo += r2.hi / b;
    return quickTwoSum(q.hi, q.lo);
}

// x - j * c for a constant c given as three doubles (c0 + c1 + c2, about 160
// bits), the Cody-Waite reduction. Every product is taken exactly, and x and
// j * c0 lie within a factor of two of each other, so their difference is
// exact too: the reduced argument keeps its full precision even where it is
// tiny next to x (near the multiples of pi, where the table's sines are).
DoubleDouble reduce(double x, double j, double c0, double c1, double c2) {
    DoubleDouble r = add({x, 0.0}, negate(twoProduct(j, c0)));
    r = add(r, negate(twoProduct(j, c1)));
    return add(r, negate(twoProduct(j, c2)));
}

// Round to the nearest integer, halves away from zero; |x| must fit an int.
int nearestInteger(double x) {
    return static_cast<int>(x < 0.0 ? x - 0.5 : x + 0.5);
}

// pi/2 in three parts, each the double nearest to what the parts before it
// leave over (pi/2 = 1.57079632679489661923132169163975144210).
constexpr double halfPi0 = 0x1.921fb54442d18p+0;
constexpr double halfPi1 = 0x1.1a62633145c07p-54;
constexpr double halfPi2 = -0x1.f1976b7ed8fbcp-110;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;  // only picks the quadrant

// ln 2 in three parts the same way.
constexpr double ln2Part0 = 0x1.62e42fefa39efp-1;
constexpr double ln2Part1 = 0x1.abc9e3b39803fp-56;
constexpr double ln2Part2 = 0x1.7b57a079a1934p-111;
constexpr double oneOverLn2 = 0x1.71547652b82fep+0;  // only picks the power of two

// Taylor series in double-double, summed from the smallest term up (Horner).
// With |r| <= pi/4 the first omitted term of the sine and cosine is below
// 2^-110 of the result; with |r| <= ln2/2 that of the exponential is below
// 2^-120.
constexpr int sinCosTerms = 14;
constexpr int expTerms = 24;

// The coefficients (-1)^i / (2i+1)!, (-1)^i / (2i)! and 1 / i!, each from the
// one before by a double-double division. They are made while compiling;
// constant evaluation rounds every operation exactly as IEEE arithmetic at
// run time does, so this is the same as making them at run time.
struct SeriesCoefficients {
    std::array<DoubleDouble, sinCosTerms + 1> sin{};
    std::array<DoubleDouble, sinCosTerms + 1> cos{};
    std::array<DoubleDouble, expTerms + 1> exp{};
};

constexpr SeriesCoefficients makeSeriesCoefficients() {
    SeriesCoefficients c;
    c.sin[0] = {1.0, 0.0};
    c.cos[0] = {1.0, 0.0};
    for (int i = 1; i <= sinCosTerms; ++i) {
        const auto k = static_cast<std::size_t>(i);
        c.sin[k] = negate(divide(c.sin[k - 1], static_cast<double>((2 * i) * (2 * i + 1))));
        c.cos[k] = negate(divide(c.cos[k - 1], static_cast<double>((2 * i - 1) * (2 * i))));
    }
    c.exp[0] = {1.0, 0.0};
    for (int i = 1; i <= expTerms; ++i) {
        const auto k = static_cast<std::size_t>(i);
        c.exp[k] = divide(c.exp[k - 1], static_cast<double>(i));
    }
    return c;
}

constexpr SeriesCoefficients series = makeSeriesCoefficients();

// c[0] + c[1] y + c[2] y^2 + ...
template <std::size_t size>
DoubleDouble polynomial(const std::array<DoubleDouble, size>& c, DoubleDouble y) {
    DoubleDouble t = c[size - 1];
    for (std::size_t i = size - 1; i-- > 0;) {
        t = add(multiply(t, y), c[i]);
    }
    return t;
}

// sin r = r (1 - r^2/3! + r^4/5! - ...).
DoubleDouble sinSeries(DoubleDouble r) {
    return multiply(polynomial(series.sin, multiply(r, r)), r);
}

// cos r = 1 - r^2/2! + r^4/4! - ...
DoubleDouble cosSeries(DoubleDouble r) {
    return polynomial(series.cos, multiply(r, r));
}

// e^r = 1 + r + r^2/2! + ...
DoubleDouble expSeries(DoubleDouble r) {
    return polynomial(series.exp, r);
}

}  // namespace

double portableSin(double x) {
    assert(x >= -portableSinLimit && x <= portableSinLimit);
    // x = j pi/2 + r with |r| <= pi/4 (give or take the rounding of x * 2/pi,
    // which the series' margin absorbs).
    const int j = nearestInteger(x * twoOverPi);
    const DoubleDouble r = reduce(x, static_cast<double>(j), halfPi0, halfPi1, halfPi2);
    DoubleDouble s{};
    switch (j & 3) {  // the quadrant, also for negative j (two's complement)
        case 0:
            s = sinSeries(r);
            break;
        case 1:
            s = cosSeries(r);
            break;
        case 2:
            s = negate(sinSeries(r));
            break;
        default:
            s = negate(cosSeries(r));
            break;
    }
    // s.hi + s.lo is within about 2^-100 of sin x; hi is its rounding.
    return s.hi;
}

double portableExp(double x) {
    assert(x >= -portableExpLimit && x <= portableExpLimit);
    // x = j ln2 + r with |r| <= ln2/2, so e^x = 2^j e^r.
    const int j = nearestInteger(x * oneOverLn2);
    const DoubleDouble r = reduce(x, static_cast<double>(j), ln2Part0, ln2Part1, ln2Part2);
    double e = expSeries(r).hi;
    // Scaling by 2 or 1/2 is exact as long as nothing overflows or turns
    // subnormal, which the limit on x rules out.
    for (int i = 0; i < j; ++i) {
        e *= 2.0;
    }
    for (int i = 0; i > j; --i) {
        e *= 0.5;
    }
    return e;
}

}  // namespace quintora
