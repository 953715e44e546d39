// The whole new state in one draw: every stage reads the same current state, so the four stage
// targets are written together as four colour outputs.
layout(location = 0) out vec4 state0;
layout(location = 1) out vec4 state1;
layout(location = 2) out vec4 state2;
layout(location = 3) out vec4 state3;

void main()
{
    Piece q = debrisStep();
    state0 = stageOut(q, 0);
    state1 = stageOut(q, 1);
    state2 = stageOut(q, 2);
    state3 = stageOut(q, 3);
}
