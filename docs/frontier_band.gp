# The certified frontier (vpexplore frontier, default slots) against accurate grid scans of 100 and
# 300 values per axis: above, s per slot; below, how far each grid's winner lies above the proven
# lower bound L of its slot. Run from the repository root: gnuplot docs/frontier_band.gp
set terminal pngcairo noenhanced size 900,800
set output 'docs/frontier_band.png'
array VP[1000]
array L[1000]
array U[1000]
do for [i = 1:1000] { VP[i] = NaN; L[i] = NaN; U[i] = NaN }
set datafile separator ','
stats 'docs/frontier_band.csv' every ::1 using (VP[int($1) + 1] = $8, L[int($1) + 1] = $5, U[int($1) + 1] = $6, 0) nooutput
set datafile separator whitespace
set multiplot layout 2,1
set grid
set key top right box opaque
set title 'certified frontier (band L..U, gap <= 1e-9) and accurate grid scans, 1000 slots, direct pairing'
set xlabel 'vp'
set ylabel 'smallest s'
set xrange [0:0.085]
plot U using (VP[$1]):2 with lines linewidth 2 linecolor rgb '#000000' title 'certified U (= L within 1e-9)', \
     'docs/accurate_100.tsv' using 2:3 with points pointtype 7 pointsize 0.6 linecolor rgb '#cc0000' title 'grid, 100 points per axis', \
     'docs/accurate_300.tsv' using 2:3 with points pointtype 5 pointsize 0.5 linecolor rgb '#0044cc' title 'grid, 300 points per axis'
set title 'excess of each grid winner over the proven lower bound L of its slot'
set ylabel 's(grid winner) - L'
set logscale y
set format y '%.0e'
set key bottom left box opaque
plot 'docs/accurate_100.tsv' using 2:($3 - L[int($1) + 1]) with linespoints pointtype 7 pointsize 0.6 linecolor rgb '#cc0000' title 'grid, 100 points per axis', \
     'docs/accurate_300.tsv' using 2:($3 - L[int($1) + 1]) with linespoints pointtype 5 pointsize 0.5 linecolor rgb '#0044cc' title 'grid, 300 points per axis'
unset multiplot
