\\ The true roots of polynomials with clusters within clusters, computed once with PARI/GP; writes
\\ tests/rootfinder/nested_roots.inc, which the nested cluster tests compare with. Run from the top
\\ folder:
\\   gp -q -f scripts/make-nested-roots.gp
\\ Every polynomial is typable: each coefficient a decimal of at most 18 significant digits whose
\\ nearest double is finite and not 0; the table holds the decimals and, for every root as often as
\\ its multiplicity, the nearest double of each part (the smallest double of its sign for a part
\\ that is not 0 but rounds to 0), as a hexadecimal literal. The roots come from polroots on each
\\ irreducible factor at 3,000 digits and again at 6,000, which must give the same doubles; a part
\\ that is zero is made zero by proof (polrootsreal's real roots, the roots i sqrt(-s) of an even
\\ factor g(x^2) for its negative real roots s), and a polynomial with a computed part within
\\ 2^-200 of a midpoint between two doubles is left out rather than guessed.
\\
\\ The families, for a cluster centre a and an outer split s and inner ratio r (relative sizes):
\\   four near a:  K x^j (x - a)^4 + M x^i (x^2 - a^2)^2 + L x^l  (a pair s a from a, a pair r s a)
\\   five near a:  K x^j (x - a)^5 + M x^i (x - a)^3 + L x^l      (a pair, a triple r s a from a)
\\   six near a:   K x^j (x - a)^6 + M x^i (x - a)^2 + L x^l      (four, a pair r s a from a)
\\   off the axis: K x^j (x^2 + a^2)^4 + M x^i (x^2 + a^2)^2 + L x^l (four near ia, four near -ia)
\\ each as typed, mirrored p(-x), reversed x^n p(1/x), and both; the terms stand on coefficients of
\\ their own, M and L of one significant digit.

default(parisizemax, 2^32);
out = "tests/rootfinder/nested_roots.inc";
lowPrecision = 3000;
highPrecision = 6000;

\\ x as [digits, exponent] with at most 18 digits, or 0 where it is no such decimal.
decimal(x) = {
  my(d = denominator(x), a = valuation(d, 2), b = valuation(d, 5), k, m);
  if (x == 0, return([0, 0]));
  if (d != 2^a * 5^b, return(0));
  k = max(a, b);
  m = x * 10^k;
  while (m % 10 == 0, m /= 10; k--);
  if (abs(m) >= 10^18, return(0));
  [m, -k];
}

\\ Whether x is 0 or its nearest double is finite and not 0.
doubleRange(x) = x == 0 || (abs(x) > 2^-1075 && abs(x) < (2 - 2^-53) * 2^1023);

typable(p) = {
  for (k = 0, poldegree(p),
    my(c = polcoef(p, k));
    if (!doubleRange(c) || decimal(c) === 0, return(0)));
  poldegree(p) >= 2 && poldegree(p) <= 10;
}

\\ One significant digit: the decimal nearest to x of the form d 10^e.
oneDigit(x) = {
  my(e = floor(log(abs(x)) / log(10)), d);
  d = round(x / 10^e);
  if (abs(d) >= 10, d = round(d / 10); e++);
  d * 10^e;
}

\\ The roots of an irreducible factor f as [re, im] at the precision set, each part exact zero where
\\ it is zero.
factorRoots(f) = {
  my(n = poldegree(f), reals, axis = [], approx, found = List(), best, z);
  if (n == 1, return([[-polcoef(f, 0) / polcoef(f, 1), 0]]));
  reals = polrootsreal(f);
  if (subst(f, x, -x) == f, axis = [s | s <- polrootsreal(substpol(f, x^2, x)), s < 0]);
  approx = polroots(f);
  for (k = 1, #approx,
    z = approx[k];
    best = 0;
    for (j = 1, #reals, if (abs(z - reals[j]) < abs(reals[j]) * 2^-1000 + 2^-100000, best = j));
    if (best, listput(found, [reals[best], 0]); next);
    for (j = 1, #axis,
      my(y = sqrt(-axis[j]));
      if (abs(abs(imag(z)) - y) < y * 2^-1000 && abs(real(z)) < y * 2^-1000, best = j));
    if (best, listput(found, [0, sign(imag(z)) * sqrt(-axis[best])]); next);
    listput(found, [real(z), imag(z)]));
  if (#[r | r <- found, r[2] == 0] != #reals, error("real roots of ", f, " lost"));
  Vec(found);
}

\\ Every root of p, as often as its multiplicity.
allRoots(p) = {
  my(F = factor(p), roots = List());
  for (i = 1, #F~,
    if (poldegree(F[i, 1]) == 0, next);
    my(r = factorRoots(F[i, 1]));
    for (t = 1, F[i, 2], for (j = 1, #r, listput(roots, r[j]))));
  if (#roots != poldegree(p), error("roots of ", p, " lost"));
  Vec(roots);
}

\\ The nearest double of the part v as [m, e] (value m 2^e, |m| < 2^53), the smallest double of
\\ its sign where v is not 0 but rounds to 0; 0 for a part beyond the double range.
nearestDouble(v) = {
  my(t = abs(v), e, q, m);
  if (v == 0, return([0, 0]));
  e = exponent(t * 1.);  \\ of a rational only near floor(log2 t): made exact
  if (2^e > t, e--);
  if (2^(e + 1) <= t, e++);
  e = max(e, -1022) - 52;
  q = t * 2^-e;
  m = round(q);
  \\ An exact part (a rational root) on a midpoint goes to the even neighbour; a computed one
  \\ that near a midpoint cannot be told.
  if (type(t) != "t_REAL" && q - floor(q) == 1/2, m = floor(q) + floor(q) % 2);
  if (type(t) == "t_REAL" && abs(abs(q - floor(q)) - 1/2) < 2^-200, error("a part on a midpoint: ", v));
  if (m == 2^53, m = 2^52; e++);
  if (m == 0, m = 1);
  if (e + 52 > 1023, return(0));
  [sign(v) * m, e];
}

partText(d) = {
  if (d[1] == 0, return("0.0"));
  Str(if (d[1] < 0, "-", ""), "0x", Strprintf("%x", abs(d[1])), "p", d[2]);
}

\\ The doubles of every root of p at the precision `digits`; 0 where a part lies beyond the double
\\ range (the program ends such a pass with an overflow).
rootDoubles(p, digits) = {
  default(realprecision, digits);
  my(r = allRoots(p), d = [[nearestDouble(z[1]), nearestDouble(z[2])] | z <- r]);
  for (k = 1, #d, if (d[k][1] === 0 || d[k][2] === 0, return(0)));
  vecsort(d);
}

powerText(k) = if (k == 0, "", Str("x^", k));

cases = List();
addCase(name, p) = {
  if (!typable(p), return);
  listput(cases, [name, p]);
  my(m = subst(p, x, -x));
  if (typable(m), listput(cases, [Str(name, "_mirrored"), m]));
  if (polcoef(p, 0) != 0,
    my(r = polrecip(p));
    if (typable(r), listput(cases, [Str(name, "_reversed"), r]));
    my(b = subst(r, x, -x));
    if (typable(b), listput(cases, [Str(name, "_both"), b])));
}

\\ The first K = 10^k (k from -300 up) that makes the polynomial typable.
tryScales(name, build) = {
  forstep (k = -300, 300, 5,
    my(p = build(10^k));
    if (p != 0 && typable(p), addCase(name, p); return(1)));
  0;
}

\\ 10^e as a name: 1E20, 1Em18.
expText(v) = my(e = round(log(v) / log(10))); Str("1E", if (e < 0, Str("m", -e), e));

{
\\ The inputs once shown wrong.
  addCase("Shown_four_near_1E60", 1/10^240*x^10 - 4/10^180*x^9 + 6/10^120*x^8 - 4/10^60*x^7 + x^6
          - 25*10^18*x^5 + 5*10^139*x^3 - 25*10^258*x - 10^276);
  addCase("Shown_four_near_1", -25/10^62*x^9 + 5/10^61*x^7 - 1/10^124*x^6 - 25/10^62*x^5 + x^4
          - 4*x^3 + 6*x^2 - 4*x + 1);
  addCase("Shown_triple_in_pair_near_m10", 10^280*x^10 + 5*10^281*x^9 + 10^283*x^8 + 10^284*x^7
          + 5*10^284*x^6 + 10^285*x^5 + 10^163*x^4 + 3*10^164*x^3 + 3*10^165*x^2 + 10^166*x - 1/10^214);
  addCase("Shown_off_axis_near_1E11i", 7/10^217*x^10 + 5*10^80*x^9 + 10^182*x^8 + 10^103*x^7
          + 4*10^204*x^6 + 5*10^124*x^5 + 6*10^226*x^4 + 4*10^248*x^2 + 10^270);
\\ Rational roots beside others: -2E23 (exactly a midpoint of two doubles) twice, which only a
\\ factor of degree 1 pins to the even one, and a quintic of rational roots and a pair.
  addCase("Tie_rational_root_degree7", 1/10^26*x^7 + 267/10^4*x^6 + 29620000004*10^12*x^5 + 1754600000668*10^34*x^4
          + 5917000004168*10^57*x^3 + 11127500011804*10^80*x^2 + 1042500001444*10^104*x + 35000000056*10^128);
  addCase("Rational_roots_degree5", 1/10*x^5 + 2346*10^22*x^4 - 19943959936*10^41*x^3 - 9705058496*10^66*x^2
          + 412047296*10^91*x - 420672*10^117);
\\ The roots on the imaginary axis counted once: all ten there, across the double range; and a
\\ pair 1E-300 off the axis beside one on it, which the count must not take onto the axis.
  addCase("Axis_all_ten", 222506940835935089/10^325*x^10 + 100002004000080725/10^(17-308)*x^8
          + 900000000036000905/10^(17-307)*x^6 + 899999999370000927/10^(17-302)*x^4
          + 442910277389040721/10^(17-294)*x^2 + 299728890987664267/10^336);
  addCase("Axis_beside_pair_1Em300", (x^2 + 1) * (x^2 + 2/10^300*x + 1));
  my(centres = [1, 10^20, 10^60, 10^150], splits = [10^-18, 10^-21, 10^-40, 10^-80, 10^-150, 10^-300],
     ratios = [10^-1, 10^-6, 10^-30, 10^-100], turn = 0);
  for (ia = 1, #centres, for (is = 1, #splits, for (ir = 1, #ratios,
    my(a = centres[ia], s = splits[is], r = ratios[ir], sm = if (turn % 2, 1, -1), sl = if (turn % 3, 1, -1),
       tag = Str(expText(a), "_s", expText(s), "_r", expText(r)), placed = 0);
    turn++;
    \\ Four near a: the pair s a from a, the inner pair r s a.
    foreach ([[6, 1, 0], [0, 5, 10], [1, 6, 0], [5, 0, 10]], slot,
      if (placed, break);
      my(j = slot[1], i = slot[2], l = slot[3]);
      placed = tryScales(Str("Four_", tag),
        (K) -> my(M = oneDigit(sm * K * s^2 / (4 * a^(i - j))), L = oneDigit(-sl * 4 * M * a^(i + 2 - l) * (r * s * a)^2));
               K * x^j * (x - a)^4 + M * x^i * (x^2 - a^2)^2 + L * x^l));
    \\ Five near a: a pair s a from a, an inner triple r s a.
    placed = 0;
    foreach ([[5, 1, 0], [0, 6, 10], [4, 0, 10]], slot,
      if (placed, break);
      my(j = slot[1], i = slot[2], l = slot[3]);
      placed = tryScales(Str("Five_", tag),
        (K) -> my(M = oneDigit(sm * K * a^(j - i) * (s * a)^2), L = oneDigit(-sl * M * a^(i - l) * (r * s * a)^3));
               K * x^j * (x - a)^5 + M * x^i * (x - a)^3 + L * x^l));
    \\ Six near a: four s a from a, an inner pair r s a.
    placed = 0;
    foreach ([[4, 1, 0], [0, 7, 10]], slot,
      if (placed, break);
      my(j = slot[1], i = slot[2], l = slot[3]);
      placed = tryScales(Str("Six_", tag),
        (K) -> my(M = oneDigit(sm * K * a^(j - i) * (s * a)^4), L = oneDigit(-sl * M * a^(i - l) * (r * s * a)^2));
               K * x^j * (x - a)^6 + M * x^i * (x - a)^2 + L * x^l));
    \\ Off the axis: four near ia (a pair s a from it, an inner pair r s a) and their conjugates.
    placed = 0;
    foreach ([[0, 5, 10], [0, 1, 9], [2, 1, 0]], slot,
      if (placed, break);
      my(j = slot[1], i = slot[2], l = slot[3]);
      placed = tryScales(Str("Off_axis_", tag),
        (K) -> my(M = oneDigit(sm * 4 * K * s^2 * a^(4 - i + j)), L = oneDigit(sl * 4 * M * r^2 * s^2 * a^(4 + i - l)));
               K * x^j * (x^2 + a^2)^4 + M * x^i * (x^2 + a^2)^2 + L * x^l)))));
}

fileclose(fileopen(out, "w"));
write(out, "// The true roots of polynomials with clusters within clusters, made by PARI/GP with");
write(out, "//   gp -q -f scripts/make-nested-roots.gp");
write(out, "// Do not edit; change the script and run it again. Each row: name, the typed coefficients");
write(out, "// highest power first as {digits, exponent}, and every root as often as its multiplicity,");
write(out, "// each part its nearest double.");
{
for (c = 1, #cases,
  my(name = cases[c][1], p = cases[c][2], low, high, s);
  low = iferr(rootDoubles(p, lowPrecision), E, print(name, " left out: ", errname(E)); 0);
  if (low === 0, next);
  high = rootDoubles(p, highPrecision);
  if (low != high, error("the doubles of ", name, " differ between the precisions"));
  s = Str("{\"", name, "\", {");
  forstep (k = poldegree(p), 0, -1,
    my(d = decimal(polcoef(p, k)));
    s = Str(s, "{", d[1], ", ", d[2], "}", if (k > 0, ", ", "")));
  s = Str(s, "},\n {");
  for (j = 1, #high,
    s = Str(s, "{", partText(high[j][1]), ", ", partText(high[j][2]), "}", if (j < #high, ", ", "")));
  write(out, Str(s, "}},")));
}
quit;
