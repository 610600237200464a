/*
 * Moves a user's changes to a mark onto a newer state of the same row, field by field. Both
 * overloads start from a copy of the standing row and let takeEdit overwrite a field only where
 * the edited copy differs from the mark as read. Fields without a takeEdit line, such as the id,
 * keep the standing value.
 */
#include "mainwindow/markeditcopies.h"

namespace
{

// The edited value where the user changed it, the stored one otherwise (reals compared exactly, as the project's
// check compares them).
template <typename T> void takeEdit(T &standing, const T &asRead, const T &edited)
{
    // Read as 5.0, edited to 5.2 and standing at 5.1 gives 5.2; left at 5.0 it stays 5.1. Where
    // both sides changed the field, the user's value wins.
    if (!(edited == asRead))
        standing = edited;
}

} // namespace

RockDescInfo rebasedMark(const RockDescInfo &asRead, const RockDescInfo &edited, const RockDescInfo &standing)
{
    RockDescInfo mark = standing;
    // A further field that a dialog can edit needs its own line here, or the user's change to it
    // is lost on rebasing.
    takeEdit(mark.desc_type, asRead.desc_type, edited.desc_type);
    takeEdit(mark.start_depth, asRead.start_depth, edited.start_depth);
    takeEdit(mark.stop_depth, asRead.stop_depth, edited.stop_depth);
    takeEdit(mark.start_pixel, asRead.start_pixel, edited.start_pixel);
    takeEdit(mark.stop_pixel, asRead.stop_pixel, edited.stop_pixel);
    takeEdit(mark.rock_len, asRead.rock_len, edited.rock_len);
    takeEdit(mark.rock_width, asRead.rock_width, edited.rock_width);
    takeEdit(mark.abs_height, asRead.abs_height, edited.abs_height);
    takeEdit(mark.h_angle, asRead.h_angle, edited.h_angle);
    takeEdit(mark.p_angle, asRead.p_angle, edited.p_angle);
    takeEdit(mark.rock_desc, asRead.rock_desc, edited.rock_desc);
    takeEdit(mark.coord_pos, asRead.coord_pos, edited.coord_pos);
    return mark;
}

GrRockDescInfo rebasedMark(const GrRockDescInfo &asRead, const GrRockDescInfo &edited, const GrRockDescInfo &standing)
{
    GrRockDescInfo mark = standing;
    takeEdit(mark.desc_type, asRead.desc_type, edited.desc_type);
    takeEdit(mark.mark_type, asRead.mark_type, edited.mark_type);
    takeEdit(mark.start_depth, asRead.start_depth, edited.start_depth);
    takeEdit(mark.stop_depth, asRead.stop_depth, edited.stop_depth);
    takeEdit(mark.start_idx, asRead.start_idx, edited.start_idx);
    takeEdit(mark.stop_idx, asRead.stop_idx, edited.stop_idx);
    takeEdit(mark.coord_pos, asRead.coord_pos, edited.coord_pos);
    takeEdit(mark.rock_desc, asRead.rock_desc, edited.rock_desc);
    return mark;
}
