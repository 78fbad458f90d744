Shader "UIKit/Premultiplied Colored" {
  Properties { _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {} }
  SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Cull Off Lighting Off ZWrite Off Fog { Mode Off } Blend One OneMinusSrcAlpha
    BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
    Pass {
      SetTexture [_MainTex] { combine texture * primary }
    }
  }
}
