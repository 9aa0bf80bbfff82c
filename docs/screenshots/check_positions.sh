#!/usr/bin/env bash
# Checks, on a screenshot of the main window (388 x 622), that each control
# given on standard input as "name left bottom width height" (pixels from the
# lower-left corner, counted from 1) has its edges exactly there: the colour
# changes between the pixel outside and the pixel inside on all four sides.
# Usage: check_positions.sh main_window_xvfb.png < controls.txt
img=$1
H=$(identify -format %h "$img")
px() { convert "$img" -format "%[pixel:p{$1,$2}]" info:; }
while read -r name L B W Hh; do
  x0=$((L - 1)); x1=$((L - 1 + W - 1)); y0=$((H - (B - 1) - Hh)); y1=$((y0 + Hh - 1))
  ym=$(((y0 + y1) / 2)); xm=$(((x0 + x1) / 2))
  ok=yes
  [ "$(px $((x0 - 1)) $ym)" = "$(px $x0 $ym)" ] && ok=no
  [ "$(px $x1 $ym)" = "$(px $((x1 + 1)) $ym)" ] && ok=no
  [ "$(px $xm $((y0 - 1)))" = "$(px $xm $y0)" ] && ok=no
  [ "$(px $xm $y1)" = "$(px $xm $((y1 + 1)))" ] && ok=no
  echo "$name $ok"
done
