/* <math.h> with -lm: the SDK's maths library, not the build machine's;
 * and <fenv.h>, whose soft-float rounding is to nearest. */
#include <fenv.h>
#include <math.h>
#include <stdio.h>

static volatile double two = 2.0, x = 0.5, y = -2.5;

int main(void)
{
    printf("sqrt(2) %.17g sin(0.5) %.17g floor(-2.5) %g\n", sqrt(two), sin(x), floor(y));
    printf("pow %.17g exp %.17g log %.17g atan2 %.17g fmod %g\n", pow(two, x), exp(x), log(two), atan2(x, y),
           fmod(7.5, two));
    printf("sqrtf %.9g cbrt %.17g hypot %.17g round %g trunc %g\n", (double)sqrtf((float)two), cbrt(two),
           hypot(3.0, 4.0), round(y), trunc(y));
    printf("fmaf %.9g fma %.17g fenv to nearest %d\n", (double)fmaf(0.1f, 10.0f, -1.0f), fma(0.1, 10.0, -1.0),
           fegetround() == FE_TONEAREST);
    return 0;
}
