/* printf and scanf with floating point and long long, as C has them. */
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    int i = 0;
    double d = 0;
    float f = 0;
    long long ll = 0;
    unsigned long long ull = 0;
    char word[8] = "";

    printf("f=%f g=%g e=%e lld=%lld\n", 1.25, 1.25, 1.25, 1LL << 40);
    printf("%.3f %8.2f|%-8.1f|%+.0f %g %g\n", 3.14159, -2.5, 0.25, 2.5, 1e-5, 123456789.0);
    printf("%#x %#o %.*f|%.*f|%08.3f|%-+7.1f|% .1e\n", 0x12345, 8, -1, 0.5, 2, 1.005, -3.14159, 2.25, 1e100);
    printf("%a %e %E %G inf=%f nan=%F %.2e\n", 1.0, 0.0, -1e300, 1e-10, HUGE_VAL, __builtin_nan(""), 9.995);
    /* Subnormal numbers in hexadecimal: a leading 0, at the least normal exponent. */
    printf("%a %.3a %A %a %a\n", 4.9406564584124654e-324, DBL_MIN / 3, -DBL_MIN / 3, DBL_MIN, 0x1.8p-1023);
    printf("%llu %llx %lld %lli\n", 18446744073709551615ULL, 0x123456789abcdefULL, -9223372036854775807LL - 1, -42LL);
    if (sscanf("17 -3.75 0.5 -1099511627776 18446744073709551615 word", "%d %lf %f %lld %llu %7s", &i, &d, &f, &ll,
               &ull, word) != 6) {
        return 1;
    }
    printf("%d %g %g %lld %llu %s\n", i, d, (double)f, ll, ull, word);
    printf("atof %g strtod %g strtoll %lld\n", atof("6.5e3"), strtod("-0.125", NULL), strtoll("-77", NULL, 10));
    return 0;
}
