Shader "UIKit/Depth" {
  Properties { _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {} }
  SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Pass {
      Cull Off Lighting Off ZWrite On ZTest LEqual ColorMask 0 Fog { Mode Off }
    }
  }
}
