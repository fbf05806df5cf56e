\\ The true roots of the reference polynomials, computed once with PARI/GP at 300 digits; writes
\\ tests/rootfinder/reference_roots.inc, which the root tests compare with. Run from the top folder:
\\   gp -q -f scripts/make-reference-roots.gp
\\ Every coefficient is an integer, so the doubles of the table are the polynomials themselves.
\\ Each polynomial is factored over the rationals; the roots of each irreducible factor, simple,
\\ come from polroots. A part that is zero is made zero by proof, not by its size: a factor's real
\\ roots are polrootsreal's (imaginary part 0), and only an even factor g(x^2) has roots on the
\\ imaginary axis, i*sqrt(-s) for the negative real roots s of g (real part 0).
default(realprecision, 300);

out = "tests/rootfinder/reference_roots.inc";
ndigits = 40;  \\ significant digits written of each part; its nearest double is what the test uses

\\ [name, polynomial, kind]; kind 0: a row test; 1: a zero part whose sign the row shows
{
cases = [
  ["Worked_x2_m3x_2", x^2 - 3*x + 2, 0],
  ["Worked_x2_2x_5", x^2 + 2*x + 5, 0],
  ["Worked_2x2_4x_10", 2*x^2 + 4*x + 10, 0],
  ["Worked_x3_m6x2_11x_m6", x^3 - 6*x^2 + 11*x - 6, 0],
  ["Worked_x4_1", x^4 + 1, 0],
  ["Worked_x3_2", x^3 + 2, 0],
  ["Worked_x2", x^2, 0],
  ["Double_1_Triple_m2", (x - 1)^2 * (x + 2)^3, 0],
  ["Quadruple_2", (x - 2)^4, 0],
  ["Triple_m1_Double_half", (x + 1)^3 * (2*x - 1)^2, 0],
  ["Double_pair_m1_2i", (x^2 + 2*x + 5)^2, 0],
  ["Fivefold_1_and_m1", (x - 1)^5 * (x + 1)^5, 0],
  ["Wilkinson_10", prod(k = 1, 10, x - k), 0],
  ["Spread_1E4_to_1Em4", (10000*x - 1) * (100*x - 1) * (x - 1) * (x - 100) * (x - 10000), 0],
  ["Spread_1E8_1Em8", x^2 - 100000000*x + 1, 0],
  ["Spread_1E6_1Em6", 1000000*x^2 - 1000000000001*x + 1000000, 0],
  ["Pairs_1_i_m2_3i_real_7", (x^2 - 2*x + 2) * (x^2 + 4*x + 13) * (x - 7), 0],
  ["Unity_fifth", x^4 + x^3 + x^2 + x + 1, 0],
  ["Real_and_two_pairs", x^5 - x - 1, 0],
  ["Pairs_of_magnitudes", (x^2 + 2*x + 10001) * (10000*x^2 + 2*x + 1), 0],
  ["Sign_x3_9x", x^3 + 9*x, 1],
  ["Sign_x4_5x2_4", x^4 + 5*x^2 + 4, 1],
  ["Sign_x3_x2", x^3 + x^2, 1],
  ["Sign_x4", x^4, 1],
  ["Sign_x10_1", x^10 + 1, 1],
  ["Sign_tiny_negative_root", (100000000*x + 1) * (x - 1), 1]
];
}

\\ The roots of an irreducible factor f as [re, im], each part exact zero where it is zero.
factorRoots(f) = {
  my(n = poldegree(f), reals = [], axis = [], approx, found = List(), best, k, z);
  if (n == 1, return([[-polcoef(f, 0) / polcoef(f, 1), 0]]));
  reals = polrootsreal(f);
  if (subst(f, x, -x) == f, axis = [s | s <- polrootsreal(substpol(f, x^2, x)), s < 0]);
  approx = polroots(f);
  for (k = 1, #approx,
    z = approx[k];
    best = 0;
    \\ a real root: the nearest of polrootsreal's
    for (j = 1, #reals, if (abs(z - reals[j]) < 1E-100, best = j));
    if (best, listput(found, [reals[best], 0]); next);
    \\ a root on the imaginary axis: i sqrt(-s) or its conjugate
    for (j = 1, #axis,
      if (abs(abs(imag(z)) - sqrt(-axis[j])) < 1E-100 && abs(real(z)) < 1E-100, best = j));
    if (best, listput(found, [0, sign(imag(z)) * sqrt(-axis[best])]); next);
    if (abs(imag(z)) < 1E-100 || abs(real(z)) < 1E-100,
      error("a part of a root of ", f, " is near zero without a proof: ", z));
    listput(found, [real(z), imag(z)]));
  if (#[r | r <- found, r[2] == 0] != #reals, error("real roots of ", f, " lost"));
  Vec(found);
}

\\ Every root of p, as often as its multiplicity.
allRoots(p) = {
  my(F = factor(p), roots = List());
  for (i = 1, #F~,
    if (poldegree(F[i, 1]) == 0, next);  \\ the content
    my(r = factorRoots(F[i, 1]));
    for (t = 1, F[i, 2], for (j = 1, #r, listput(roots, r[j]))));
  if (#roots != poldegree(p), error("roots of ", p, " lost"));
  Vec(roots);
}

\\ A part as a decimal text: "0" for an exact zero, else `ndigits` significant digits.
partText(v) = {
  if (v == 0, return("0"));
  my(e = floor(log(abs(v)) / log(10)), r, t);
  \\ r: the digits as a whole number, rounded to nearest
  r = round(abs(v) * 10^(ndigits - 1 - e));
  if (r >= 10^ndigits, r = round(r / 10); e += 1);
  if (r < 10^(ndigits - 1), r = round(abs(v) * 10^(ndigits - e)); e -= 1);
  t = Vec(Str(r));
  Str(if (v < 0, "-", ""), t[1], ".", strjoin(t[2..#t], ""), "E", e);
}

coefficientsText(p) = {
  my(s = "");
  forstep (k = poldegree(p), 0, -1, s = Str(s, polcoef(p, k), if (k > 0, ", ", "")));
  s;
}

fileclose(fileopen(out, "w"));
write(out, "// The true roots of the reference polynomials, made by PARI/GP (polroots, 300 digits) with");
write(out, "//   gp -q -f scripts/make-reference-roots.gp");
write(out, "// Do not edit; change the script and run it again. Each row: name, the coefficients highest");
write(out, "// power first, whether the row shows the sign of a zero part, and every root as often as its");
write(out, "// multiplicity, real and imaginary part as decimal texts, \"0\" for a part that is exactly zero.");
{
for (i = 1, #cases,
  my(c = cases[i], roots = allRoots(c[2]), s);
  s = Str("{\"", c[1], "\", {", coefficientsText(c[2]), "}, ", if (c[3], "true", "false"), ",\n {");
  for (j = 1, #roots,
    s = Str(s, "{\"", partText(roots[j][1]), "\", \"", partText(roots[j][2]), "\"}",
            if (j < #roots, ",\n  ", "")));
  write(out, Str(s, "}},")));
}
quit;
