# mawk as scripts use it: fields and records, numbers printed and read,
# string functions, regular expressions, arrays, printf's conversions.
BEGIN {
  OFS = "|"
  print 1/3, 0.1 + 0.2, 1e300 * 10, -0.5, 100000 * 100000, 2^53, 017, 1e-5
  OFMT = "%.10g"; print 1/3, 2/3; OFMT = "%.6g"
  CONVFMT = "%.3f"; x = 3.14159; y = x ""; print y; CONVFMT = "%.6g"
  printf "%d %i %5.2f %-8s| %e %g %x %X %o %c %c %%\n", 42, -7, 3.14159, "left", 12345.678, 0.0001, 255, 255, 8, 65, "hello"
  printf "%10.3s|%-10.3s|%.0f %.0f %.0f\n", "handheld", "handheld", 0.5, 1.5, 2.5
  printf "%d %d %d\n", 2147483647, -2147483648, 123456.9
  print length("handheld"), substr("handheld", 5), substr("handheld", 0, 3), index("handheld", "held")
  print toupper("MiXeD"), tolower("MiXeD"), sprintf("%05.1f", 2.25)
  s = "the 920 and the 940"; n = gsub(/[0-9]+/, "<&>", s); print n, s
  s = "aaa"; sub(/a/, "b", s); print s, match("foobar", /o+b/), RSTART, RLENGTH
  n = split("a:b::c", parts, ":"); print n, parts[1], parts[3], parts[4]
  n = split("  lead and  trail  ", w); print n, w[1], w[n]
  print ("10" < "9"), (10 < 9), ("abc" ~ /^a.c$/), ("x" ~ "^[[:alpha:]]$"), 1 == 1.0
  print "3x" + 0, " 12 " + 0, "1e3" + 0, ".5" + 0, "+7" + 0, "-" + 0, "0x1A" + 0
  srand(1); r1 = rand(); srand(1); print (rand() == r1), (r1 >= 0 && r1 < 1)
  for (i = 0; i < 5; i++) a[i * i] = i
  n = 0; for (k in a) n += a[k]; print n, (16 in a), (15 in a)
  delete a[16]; print (16 in a)
  print int(-3.7), int(3.7), sqrt(2), exp(1), log(10), sin(1), cos(1), atan2(1, 2)
}
{ fields += NF; print NR, NF, $1, $NF }
END { print "records", NR, "fields", fields }
