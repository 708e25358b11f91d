/* How far the C library's double maths functions are from the exact
 * result, in units in the last place (bench/maths.sh): a sweep of each
 * function over its usual range (and, for the trigonometric ones, large
 * arguments too), from the same pseudo-random samples on every run.
 *   maths compute       prints, for every sample, FUNCTION X [Y] RESULT in
 *                       hexadecimal floating point (on the device's core)
 *   maths reference     reads those lines and prints, for each function,
 *                       the largest error found and the share of results
 *                       that are not correctly rounded, against the build
 *                       machine's long double functions (64-bit
 *                       mantissa: good to about 1/2000 of a double's ulp)
 */
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { SAMPLES = 20000 };

struct function {
    const char *name;
    double (*f1)(double);
    double (*f2)(double, double);
    double low, high; /* the sweep's range, of X (and Y) */
    int log_scale;    /* samples spread evenly over the exponents */
    long double (*r1)(long double);
    long double (*r2)(long double, long double);
};

/* The reference side is built for the build machine alone. */
#ifdef REFERENCE
#define R1(f) f##l
#define R2(f) f##l
#else
#define R1(f) 0
#define R2(f) 0
#endif

static const struct function functions[] = {
    {"exp", exp, 0, -700, 700, 0, R1(exp), 0},
    {"exp2", exp2, 0, -1000, 1000, 0, R1(exp2), 0},
    {"expm1", expm1, 0, -40, 700, 0, R1(expm1), 0},
    {"log", log, 0, 1e-300, 1e300, 1, R1(log), 0},
    {"log2", log2, 0, 1e-300, 1e300, 1, R1(log2), 0},
    {"log10", log10, 0, 1e-300, 1e300, 1, R1(log10), 0},
    {"log, near 1", log, 0, 0.5, 2, 0, R1(log), 0},
    {"log2, near 1", log2, 0, 0.5, 2, 0, R1(log2), 0},
    {"log10, near 1", log10, 0, 0.5, 2, 0, R1(log10), 0},
    {"log1p", log1p, 0, 1e-10, 1e10, 1, R1(log1p), 0},
    {"pow", 0, pow, 0.01, 100, 1, 0, R2(pow)},
    {"sin", sin, 0, -10, 10, 0, R1(sin), 0},
    {"cos", cos, 0, -10, 10, 0, R1(cos), 0},
    {"tan", tan, 0, -10, 10, 0, R1(tan), 0},
    {"sin, large", sin, 0, 1e6, 1e300, 1, R1(sin), 0},
    {"tan, large", tan, 0, 1e6, 1e300, 1, R1(tan), 0},
    {"asin", asin, 0, -1, 1, 0, R1(asin), 0},
    {"acos", acos, 0, -1, 1, 0, R1(acos), 0},
    {"atan", atan, 0, -1e3, 1e3, 0, R1(atan), 0},
    {"atan2", 0, atan2, -10, 10, 0, 0, R2(atan2)},
    {"sinh", sinh, 0, -700, 700, 0, R1(sinh), 0},
    {"cosh", cosh, 0, -700, 700, 0, R1(cosh), 0},
    {"tanh", tanh, 0, -20, 20, 0, R1(tanh), 0},
    {"asinh", asinh, 0, 1e-10, 1e300, 1, R1(asinh), 0},
    {"acosh", acosh, 0, 1, 1e300, 1, R1(acosh), 0},
    {"atanh", atanh, 0, -1, 1, 0, R1(atanh), 0},
    {"cbrt", cbrt, 0, 1e-300, 1e300, 1, R1(cbrt), 0},
    {"hypot", 0, hypot, 1e-10, 1e10, 1, 0, R2(hypot)},
    {"erf", erf, 0, -6, 6, 0, R1(erf), 0},
    {"erfc", erfc, 0, -6, 27, 0, R1(erfc), 0},
    {"tgamma", tgamma, 0, -170, 171, 0, R1(tgamma), 0},
    {"lgamma", lgamma, 0, 0.001, 1e10, 1, R1(lgamma), 0},
    {"sqrt", sqrt, 0, 1e-300, 1e300, 1, R1(sqrt), 0},
};
enum { FUNCTIONS = sizeof functions / sizeof functions[0] };

static uint64_t state = 0x2545F4914F6CDD1DULL;
static double uniform(void) /* in [0, 1) */
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (double)(state >> 11) / 9007199254740992.0;
}

static double sample(const struct function *f)
{
    if (f->log_scale) {
        return exp(log(f->low) + uniform() * (log(f->high) - log(f->low)));
    }
    return f->low + uniform() * (f->high - f->low);
}

static int compute(void)
{
    for (int i = 0; i < FUNCTIONS; i++) {
        const struct function *f = &functions[i];
        for (int n = 0; n < SAMPLES; n++) {
            const double x = sample(f);
            if (f->f2) {
                const double y = sample(f);
                printf("%d %a %a %a\n", i, x, y, f->f2(x, y));
            } else {
                printf("%d %a %a\n", i, x, f->f1(x));
            }
        }
    }
    return 0;
}

#ifdef REFERENCE
/* The error of GOT against the exact EXACT, in units of the last place
 * of the double nearest EXACT. */
static long double ulps(double got, long double exact)
{
    if (isnan(got) || isnan(exact)) {
        return isnan(got) && isnan(exact) ? 0 : INFINITY;
    }
    if (isinf(exact) || fabsl(exact) > DBL_MAX) {
        return isinf(got) && (got > 0) == (exact > 0) ? 0 : INFINITY;
    }
    int e;
    frexpl(exact, &e);
    if (e - 1 < DBL_MIN_EXP - 1) {
        e = DBL_MIN_EXP;
    }
    return fabsl((long double)got - exact) / ldexpl(1, e - DBL_MANT_DIG);
}

static int reference(void)
{
    long double worst[FUNCTIONS] = {0};
    long count[FUNCTIONS] = {0}, wrong[FUNCTIONS] = {0};
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        int i;
        double x, y = 0, got;
        char *p = line;
        i = (int)strtol(p, &p, 10);
        if (i < 0 || i >= FUNCTIONS) {
            return 2;
        }
        const struct function *f = &functions[i];
        x = strtod(p, &p);
        if (f->f2) {
            y = strtod(p, &p);
        }
        got = strtod(p, &p);
        const long double exact = f->r2 ? f->r2(x, y) : f->r1(x);
        const long double error = ulps(got, exact);
        count[i]++;
        if (error > 0.5L + 1.0L / 1024) {
            wrong[i]++;
        }
        if (error > worst[i]) {
            worst[i] = error;
        }
    }
    for (int i = 0; i < FUNCTIONS; i++) {
        printf("%s\t%.2Lf\t%.2f\n", functions[i].name, worst[i], count[i] ? 100.0 * wrong[i] / count[i] : 0.0);
    }
    return 0;
}
#endif

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "compute") == 0) {
        return compute();
    }
#ifdef REFERENCE
    if (argc == 2 && strcmp(argv[1], "reference") == 0) {
        return reference();
    }
#endif
    return 2;
}
