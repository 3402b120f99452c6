// Turning a freehand stroke (sampled points) into a squidge of cubic segments
// within a tolerance, with corners where the stroke turns sharply and a closed
// curve when it ends where it began.
#pragma once
#include "QORLinkedList.h"

class Squidge;

// The process-wide values every fit_stroke sets from its tolerance t.
struct StrokeFitTolerances {
    double fit_error = 0.0;       // t squared: largest squared distance of a point from the curve
    double minimum_step = 0.0;    // 1.45 t: closer points are dropped
    double close_distance = 0.0;  // 2 t: largest gap between the ends for closing
    double corner_cosine = -0.5;
    double closing_cosine = -0.8;
};
StrokeFitTolerances& stroke_fit_tolerances();

// points: Vector2 objects in world coordinates; points closer than the minimum
// step to the point kept before them are removed from the list and deleted.
// curve: an empty squidge; its knot factories make the knots.
void fit_stroke(QORLinkedList& points, double t, Squidge& curve, bool no_close);
